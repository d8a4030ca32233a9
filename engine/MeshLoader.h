#ifndef QUORIN_MESHLOADER_H
#define QUORIN_MESHLOADER_H

#include <string>

class DataFile;
class Mesh;

// Builds a mesh from a file's bytes. A loader keeps only the reason of its
// last refusal.
class MeshLoader {
public:
    virtual ~MeshLoader();
    // A new mesh owned by the caller, or null when the file is refused
    // (problem() says why, and so does LoadProblem, for the message that
    // names the file); a refused file leaves no buffer or texture behind.
    // dynamic goes to the creation of both buffers.
    virtual Mesh* load(DataFile* file, bool dynamic) = 0;
    // Why the last load refused its file, naming the file (for an XML mesh
    // that does not parse: "ships/a.msh, line 3, column 7: ..."); empty
    // after a load that succeeded.
    const std::string& problem() const { return problem_; }

protected:
    // Sets problem(), says it through LoadProblem and gives null.
    Mesh* refuse(const std::string& problem);

    std::string problem_;
};

// By the file's extension: "MSH" is an XML mesh, "CMSH" a binary mesh; any
// other extension gives null, says so through LoadProblem and creates no
// loader. Buffers are static. A refused file leaves its loader's problem()
// in *problem when it is given.
Mesh* loadMeshData(DataFile* file, std::string* problem = nullptr);

// openFile, then loadMeshData. Null when the file is missing (*problem then
// empty) or refused.
Mesh* loadMesh(const std::string& path, std::string* problem = nullptr);

#endif

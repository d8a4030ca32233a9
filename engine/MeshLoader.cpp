/*
 * Picks a mesh loader by the file's extension and runs it with static buffers. A refusal reaches
 * LoadProblem in one of two ways: here, for a missing file or an unknown extension, or through the
 * loader's refuse, which also keeps the reason for problem().
 */
#include "MeshLoader.h"

#include "BinaryMeshLoader.h"
#include "DataFile.h"
#include "FileSystem.h"
#include "LoadProblem.h"
#include "XmlMeshLoader.h"

#include <memory>

MeshLoader::~MeshLoader() = default;

Mesh* MeshLoader::refuse(const std::string& problem)
{
    problem_ = problem;
    LoadProblem::say("", problem_);
    return nullptr;
}

Mesh* loadMeshData(DataFile* file, std::string* problem)
{
    // Cleared first, so a null return for a null file or an unknown extension leaves *problem
    // empty.
    if (problem)
        problem->clear();
    if (!file)
        return nullptr;
    std::unique_ptr<MeshLoader> loader;
    if (file->extension() == "MSH")
        loader.reset(new XmlMeshLoader());
    else if (file->extension() == "CMSH")
        loader.reset(new BinaryMeshLoader());
    else {
        LoadProblem::say(file->path(), "not a mesh file (extension \"" + file->extension() + "\")");
        return nullptr;
    }
    Mesh* mesh = loader->load(file, false);
    // Copied out before the unique_ptr deletes the loader at return, since problem() refers into
    // it.
    if (problem)
        *problem = loader->problem();
    return mesh;
}

Mesh* loadMesh(const std::string& path, std::string* problem)
{
    if (problem)
        problem->clear();
    std::unique_ptr<DataFile> file(openFile(path));
    if (!file) {
        LoadProblem::say(path, "mesh file not found");
        return nullptr;
    }
    return loadMeshData(file.get(), problem);
}

#include "MeshLoader.h"

#include "BinaryMeshLoader.h"
#include "DataFile.h"
#include "FileSystem.h"
#include "XmlMeshLoader.h"

#include <memory>

MeshLoader::~MeshLoader() = default;

Mesh* MeshLoader::refuse(const std::string& problem)
{
    problem_ = problem;
    return nullptr;
}

Mesh* loadMeshData(DataFile* file, std::string* problem)
{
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
        if (problem)
            *problem = file->path() + ": not a mesh file (extension \"" + file->extension() + "\")";
        return nullptr;
    }
    Mesh* mesh = loader->load(file, false);
    if (problem)
        *problem = loader->problem();
    return mesh;
}

Mesh* loadMesh(const std::string& path, std::string* problem)
{
    if (problem)
        problem->clear();
    std::unique_ptr<DataFile> file(openFile(path));
    if (!file)
        return nullptr;
    return loadMeshData(file.get(), problem);
}

#include "MeshLoader.h"

#include "BinaryMeshLoader.h"
#include "DataFile.h"
#include "FileSystem.h"
#include "XmlMeshLoader.h"

#include <cstdio>
#include <memory>

MeshLoader::~MeshLoader() = default;

Mesh* MeshLoader::refuse(const std::string& problem)
{
    problem_ = problem;
    std::fprintf(stderr, "%s\n", problem_.c_str());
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
        std::fprintf(stderr, "%s: not a mesh file (extension \"%s\")\n",
                     file->path().c_str(), file->extension().c_str());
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
    if (!file) {
        std::fprintf(stderr, "%s: mesh file not found\n", path.c_str());
        return nullptr;
    }
    return loadMeshData(file.get(), problem);
}

/*
 * Builds a Mesh from an XML document with three lists that carry counts: materials, vertices and
 * triangles. load parses the file and checks each list's count against a limit. It then sizes
 * zeroed vertex and index arrays from those counts, fills them by each entry's index and checks
 * every part's ranges. The first failure recorded in a Check becomes the refusal, and no Mesh,
 * texture or buffer exists until all checks pass. After that it adds one SubMesh per part in
 * part-number order and copies the arrays into newly created vertex and index buffers.
 */
#include "XmlMeshLoader.h"

#include "DataFile.h"
#include "IndexBuffer.h"
#include "Mesh.h"
#include "RenderState.h"
#include "SubMesh.h"
#include "Texture.h"
#include "Vertex.h"
#include "VertexBuffer.h"
#include "XmlAttribute.h"
#include "XmlDocument.h"
#include "XmlNode.h"
#include "XmlParser.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One material's slice of the shared arrays. Its starts and counts are in triangles and vertices,
// not in indices.
struct PartDesc {
    int index;       // part number, the sort key
    int order;       // document order among the materials
    int triangleStart, triangleCount;
    int vertexStart, vertexCount;
    bool textured;
    std::string texture;
};

// Why a document was refused; empty while it is sound.
struct Check {
    std::string problem;
    // Keeps the first reason only, so a later failure cannot replace the cause. Always returns
    // false, so callers can return its result directly.
    bool fail(const std::string& why)
    {
        if (problem.empty())
            problem = why;
        return false;
    }
};

// Fails for a null node as well, so callers pass findElement's result without checking it first.
bool readInt(const XmlNode* node, const char* name, int& out)
{
    const XmlAttribute* attribute = node ? node->findAttribute(name) : nullptr;
    if (!attribute)
        return false;
    // The attribute's text is taken as whatever valueAsInt makes of it.
    out = attribute->valueAsInt();
    return true;
}

bool readFloat(const XmlNode* node, const char* name, float& out)
{
    const XmlAttribute* attribute = node ? node->findAttribute(name) : nullptr;
    if (!attribute)
        return false;
    out = static_cast<float>(attribute->valueAsFloat());
    return true;
}

// The list element and its count, which must lie in 0 .. limit.
const XmlNode* findList(const XmlNode* root, const char* name, long long limit, int& count,
                        Check& check)
{
    const XmlNode* list = root->findElement(name);
    if (!list) {
        check.fail(std::string("no \"") + name + "\" element");
        return nullptr;
    }
    if (!readInt(list, "count", count)) {
        check.fail(std::string("\"") + name + "\" has no count");
        return nullptr;
    }
    // The declared count, not the number of entries present, sizes the arrays later; entries are
    // then checked against it.
    if (count < 0 || count > limit) {
        check.fail(std::string("\"") + name + "\" count out of range");
        return nullptr;
    }
    return list;
}

bool readParts(const XmlNode* materials, int partCount, std::vector<PartDesc>& parts, Check& check)
{
    for (int i = 0; i < materials->childCount(); ++i) {
        const XmlNode* material = materials->child(i);
        if (material->name() != "material")
            continue;
        PartDesc part;
        // A material with no index, or an index outside 0 to partCount-1, is skipped rather than
        // refused.
        if (!readInt(material, "index", part.index) || part.index < 0 || part.index >= partCount)
            continue;
        part.order = i;
        const XmlNode* triangle = material->findElement("triangle");
        const XmlNode* vertex = material->findElement("vertex");
        // readInt fails on a missing element as well as a missing attribute, so both give this
        // reason.
        if (!readInt(triangle, "start", part.triangleStart) ||
            !readInt(triangle, "count", part.triangleCount))
            return check.fail("a material lacks its triangle start or count");
        if (!readInt(vertex, "start", part.vertexStart) || !readInt(vertex, "count", part.vertexCount))
            return check.fail("a material lacks its vertex start or count");
        const XmlNode* texture = material->findElement("texture");
        part.textured = texture != nullptr;
        if (texture) {
            const XmlAttribute* filename = texture->findAttribute("filename");
            if (!filename)
                return check.fail("a texture has no filename");
            part.texture = filename->value();
        }
        parts.push_back(part);
    }
    // Ordered by part number; several materials of one number keep their
    // document order.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const PartDesc& a, const PartDesc& b) { return a.index < b.index; });
    return true;
}

bool readVertices(const XmlNode* list, std::vector<Vertex>& vertices, Check& check)
{
    // The declared vertex count, since the caller sized vertices to it.
    const int count = static_cast<int>(vertices.size());
    for (int i = 0; i < list->childCount(); ++i) {
        const XmlNode* entry = list->child(i);
        if (entry->name() != "vertice")
            continue;
        int k;
        if (!readInt(entry, "index", k))
            return check.fail("a vertice has no index");
        // Entries may come in any order and may repeat. A later entry with the same index
        // overwrites the earlier one, and a vertex never listed stays all zero.
        if (k < 0 || k >= count)
            return check.fail("a vertice index lies outside the vertex count");
        const XmlNode* position = entry->findElement("position");
        const XmlNode* normal = entry->findElement("normal");
        const XmlNode* color = entry->findElement("color");
        const XmlNode* texel = entry->findElement("texel");
        Vertex v;
        int r, g, b;
        if (!readFloat(position, "x", v.x) || !readFloat(position, "y", v.y) ||
            !readFloat(position, "z", v.z))
            return check.fail("a vertice lacks its position");
        if (!readFloat(normal, "x", v.nx) || !readFloat(normal, "y", v.ny) ||
            !readFloat(normal, "z", v.nz))
            return check.fail("a vertice lacks its normal");
        // Packed below as r<<16 | g<<8 | b; for example 255, 128, 0 gives 0xFF8000.
        if (!readInt(color, "r", r) || !readInt(color, "g", g) || !readInt(color, "b", b))
            return check.fail("a vertice lacks its color");
        if (!readFloat(texel, "u", v.u1) || !readFloat(texel, "v", v.v1))
            return check.fail("a vertice lacks its texel");
        // The channels as read, not masked.
        v.color = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                  static_cast<uint32_t>(b);
        // Only one texture-coordinate pair is read; the second pair is always zero.
        v.u2 = 0;
        v.v2 = 0;
        vertices[k] = v;
    }
    return true;
}

bool readTriangles(const XmlNode* list, int vertexCount, std::vector<uint32_t>& indices,
                   Check& check)
{
    // The declared triangle count, since the caller sized indices to three per triangle.
    const int count = static_cast<int>(indices.size() / 3);
    static const char* const names[3] = {"vert1", "vert2", "vert3"};
    for (int i = 0; i < list->childCount(); ++i) {
        const XmlNode* entry = list->child(i);
        if (entry->name() != "triangle")
            continue;
        int t;
        if (!readInt(entry, "index", t))
            return check.fail("a triangle has no index");
        if (t < 0 || t >= count)
            return check.fail("a triangle index lies outside the triangle count");
        const XmlNode* corners = entry->findElement("vertices");
        for (int k = 0; k < 3; ++k) {
            int vertex;
            if (!readInt(corners, names[k], vertex))
                return check.fail("a triangle lacks one of its vertices");
            // Checked against the declared vertex count, so a triangle may name a vertex that no
            // vertice entry set; that vertex stays zero.
            if (vertex < 0 || vertex >= vertexCount)
                return check.fail("a triangle names a vertex outside the mesh");
            // Triangle t fills indices 3t to 3t+2; for example, triangle 2's vert3 goes to index
            // 8.
            indices[3 * static_cast<size_t>(t) + k] = static_cast<uint32_t>(vertex);
        }
    }
    return true;
}

bool checkParts(const std::vector<PartDesc>& parts, int vertexCount,
                const std::vector<uint32_t>& indices, Check& check)
{
    // Sums are done in long long so that start + count cannot overflow an int, e.g. a start of
    // 2000000000 with a count of 2000000000.
    const long long triangleCount = static_cast<long long>(indices.size() / 3);
    for (const PartDesc& part : parts) {
        if (part.triangleStart < 0 || part.triangleCount < 0 ||
            part.triangleStart + static_cast<long long>(part.triangleCount) > triangleCount)
            return check.fail("a part's triangles lie outside the mesh");
        if (part.vertexStart < 0 || part.vertexCount < 0 ||
            part.vertexStart + static_cast<long long>(part.vertexCount) > vertexCount)
            return check.fail("a part's vertices lie outside the mesh");
        const long long first = 3LL * part.triangleStart;
        const long long end = first + 3LL * part.triangleCount;
        // Every index a part draws must fall inside its own vertex range. For example, vertexStart
        // 10 with vertexCount 5 allows indices 10 to 14, and an index of 15 refuses the file.
        for (long long i = first; i < end; ++i) {
            long long index = indices[i];
            if (index < part.vertexStart || index >= part.vertexStart + static_cast<long long>(part.vertexCount))
                return check.fail("a part uses a vertex outside its range");
        }
    }
    return true;
}

} // namespace

XmlMeshLoader::~XmlMeshLoader() = default;

Mesh* XmlMeshLoader::load(DataFile* file, bool dynamic)
{
    if (!file)
        return nullptr;
    // Cleared before anything can refuse, so problem() is empty after a success.
    problem_.clear();
    std::string xmlProblem;
    std::unique_ptr<XmlDocument> document(parseXml(file, &xmlProblem));
    if (!document)
        return refuse(file->path() + ", " + xmlProblem);
    const XmlNode* root = document->root();
    if (!root)
        return refuse(file->path() + ": bad XML mesh: no element");

    // No list can be longer than the file has bytes: that keeps a hostile
    // count from asking for a huge buffer (and three indices a triangle
    // within an int).
    const long long limit = std::min<long long>(file->size(), INT_MAX / 3);
    Check check;
    int partCount = 0, vertexCount = 0, triangleCount = 0;
    std::vector<PartDesc> parts;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // Each list is looked for only when the one before it was found, so check names the first
    // missing or bad list.
    const XmlNode* materials = findList(root, "materials", limit, partCount, check);
    const XmlNode* vertexList = materials ? findList(root, "vertices", limit, vertexCount, check) : nullptr;
    const XmlNode* triangleList = vertexList ? findList(root, "triangles", limit, triangleCount, check) : nullptr;
    if (triangleList) {
        Vertex zero;
        std::memset(&zero, 0, sizeof zero);
        // Every slot starts as all-zero bytes, so a vertex never named by a vertice entry is zero
        // throughout.
        vertices.assign(vertexCount, zero);
        indices.assign(3 * static_cast<size_t>(triangleCount), 0);
        // Short-circuit order: the first failing step stops the rest, so check holds a single
        // reason.
        if (readParts(materials, partCount, parts, check) && readVertices(vertexList, vertices, check) &&
            readTriangles(triangleList, vertexCount, indices, check))
            checkParts(parts, vertexCount, indices, check);
    }
    // Refusal comes before any Mesh, texture or buffer is created.
    if (!check.problem.empty())
        return refuse(file->path() + ": bad XML mesh: " + check.problem);

    Mesh* mesh = new Mesh();
    // parts is sorted by part number, so submeshes follow that order. A number with no material
    // gets no submesh, and a number with several materials gets one submesh each.
    for (const PartDesc& desc : parts) {
        SubMesh* part = mesh->addSubMesh();
        // Ranges reach the SubMesh in indices: a triangle start of 4 with 2 triangles becomes an
        // index start of 12 and a count of 6.
        part->setRange(3 * desc.triangleStart, 3 * desc.triangleCount, desc.vertexStart, desc.vertexCount);
        part->setStageState(0, RenderStateType::textureMode, RenderStateValue::textureWrap);
        // Only a part whose material has a texture element loads one, by its filename, for stage
        // 0.
        if (desc.textured)
            part->setTexture(0, loadTexture(false, desc.texture, true), desc.texture);
    }

    VertexBuffer* vertexBuffer = createVertexBuffer(dynamic, vertexCount);
    if (vertexBuffer) {
        // Copies only when lock gives memory, but unlock runs either way.
        if (Vertex* out = vertexBuffer->lock())
            std::copy(vertices.begin(), vertices.end(), out);
        vertexBuffer->unlock();
    }
    mesh->setVertexBuffer(vertexBuffer);

    // One index per corner, three per triangle, matching the size of indices.
    IndexBuffer* indexBuffer = createIndexBuffer(dynamic, 3 * triangleCount);
    if (indexBuffer) {
        if (uint32_t* out = indexBuffer->lock())
            std::copy(indices.begin(), indices.end(), out);
        indexBuffer->unlock();
    }
    mesh->setIndexBuffer(indexBuffer);
    return mesh;
}

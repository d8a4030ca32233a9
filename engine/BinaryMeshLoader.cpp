/*
 * Reads a little-endian binary mesh from a file already in memory: a 28-byte header, then part
 * records, vertex records and triangle records back to back, each at the stride the header gives.
 * load checks every count, size and index before allocating anything, so a bad file yields only a
 * message through refuse and no mesh. A sound file becomes a Mesh with one SubMesh per part, each
 * textured on stage 0 by name, plus one vertex buffer and one index buffer filled from the
 * records.
 */
#include "BinaryMeshLoader.h"

#include "DataFile.h"
#include "IndexBuffer.h"
#include "Mesh.h"
#include "RenderState.h"
#include "SubMesh.h"
#include "Texture.h"
#include "VertexBuffer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Layout sizes are minimums: a longer record's extra bytes are skipped, since every record is
// addressed by the header's stride.
const int headerSize = 28;
const int partLayoutSize = 276;
const int vertexLayoutSize = 36;
const int triangleLayoutSize = 12;
// The name field starts 16 bytes into a part record, and 16 + 260 = 276, the part layout size.
const int textureNameSize = 260;

uint16_t readU16(const unsigned char* p)
{
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int32_t readI32(const unsigned char* p)
{
    uint32_t u = readU32(p);
    int32_t i;
    // Copying the bits keeps the sign of the stored two's-complement value without pointer casts;
    // readF32 does the same for floats.
    std::memcpy(&i, &u, sizeof i);
    return i;
}

float readF32(const unsigned char* p)
{
    uint32_t u = readU32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

struct Header {
    int partSize, vertexSize, triangleSize;
    int major, minor;
    int parts, vertices, triangles;
};

} // namespace

BinaryMeshLoader::~BinaryMeshLoader() = default;

Mesh* BinaryMeshLoader::load(DataFile* file, bool dynamic)
{
    // An earlier load's message is cleared; a null file gives null with no message.
    problem_.clear();
    if (!file)
        return nullptr;
    auto bad = [&](const char* why) { return refuse(file->path() + ": bad binary mesh: " + why); };
    const unsigned char* bytes = file->data();
    const long long size = file->size();
    if (size < headerSize)
        return bad("shorter than its header");

    Header h;
    // Header fields sit at bytes 6 to 27; bytes 0 to 5 are not read.
    h.partSize = readU16(bytes + 6);
    h.vertexSize = readU16(bytes + 8);
    h.triangleSize = readU16(bytes + 10);
    h.major = readU16(bytes + 12);
    h.minor = readU16(bytes + 14);
    h.parts = readI32(bytes + 16);
    h.vertices = readI32(bytes + 20);
    h.triangles = readI32(bytes + 24);

    if (h.major != 1 || h.minor != 0)
        return bad("version is not 1.0");
    // A part count of 0 or less means no parts.
    const long long parts = h.parts > 0 ? h.parts : 0;
    if (h.vertices < 0 || h.triangles < 0)
        return bad("negative vertex or triangle count");
    // Record sizes are checked only for kinds that have records.
    if ((parts > 0 && h.partSize < partLayoutSize) ||
        (h.vertices > 0 && h.vertexSize < vertexLayoutSize) ||
        (h.triangles > 0 && h.triangleSize < triangleLayoutSize))
        return bad("record size smaller than its layout");

    const long long partsAt = headerSize;
    // Summed in 64 bits, so even 2^31 - 1 records of 65535 bytes cannot overflow; 2 parts of 276,
    // 4 vertices of 36 and 2 triangles of 12 put vertices at 580, triangles at 724 and the end at
    // 748.
    const long long verticesAt = partsAt + parts * h.partSize;
    const long long trianglesAt = verticesAt + static_cast<long long>(h.vertices) * h.vertexSize;
    const long long end = trianglesAt + static_cast<long long>(h.triangles) * h.triangleSize;
    if (end > size)
        return bad("shorter than the records it announces");

    // Every triangle index must name a vertex.
    for (long long t = 0; t < h.triangles; ++t) {
        const unsigned char* record = bytes + trianglesAt + t * h.triangleSize;
        // Compared unsigned, so with no vertices every index fails.
        for (int k = 0; k < 3; ++k)
            if (readU32(record + 4 * k) >= static_cast<uint32_t>(h.vertices))
                return bad("triangle index outside the vertices");
    }

    // Every part must lie inside the mesh, use only its own vertices and
    // name its texture with a terminated string.
    for (long long p = 0; p < parts; ++p) {
        const unsigned char* record = bytes + partsAt + p * h.partSize;
        const unsigned long long firstTriangle = readU32(record);
        const unsigned long long triangles = readU32(record + 4);
        const unsigned long long firstVertex = readU32(record + 8);
        const unsigned long long vertices = readU32(record + 12);
        // Sums of two 32-bit values in 64 bits cannot wrap.
        if (firstTriangle + triangles > static_cast<unsigned long long>(h.triangles))
            return bad("part triangles outside the mesh");
        if (firstVertex + vertices > static_cast<unsigned long long>(h.vertices))
            return bad("part vertices outside the mesh");
        // The name must end within its 260 bytes, so the string built later stays inside the
        // record.
        if (!std::memchr(record + 16, 0, textureNameSize))
            return bad("texture name without its terminating NUL");
        // The part's triangles may use only indices inside its own vertex range.
        for (unsigned long long t = firstTriangle; t < firstTriangle + triangles; ++t) {
            const unsigned char* triangle = bytes + trianglesAt + t * h.triangleSize;
            for (int k = 0; k < 3; ++k) {
                unsigned long long index = readU32(triangle + 4 * k);
                if (index < firstVertex || index >= firstVertex + vertices)
                    return bad("part uses a vertex outside its range");
            }
        }
    }

    // The file is sound: build the mesh.
    Mesh* mesh = new Mesh();
    for (long long p = 0; p < parts; ++p) {
        const unsigned char* record = bytes + partsAt + p * h.partSize;
        SubMesh* part = mesh->addSubMesh();
        // Triangle counts become index counts: first triangle 10 and 5 triangles give index start
        // 30 and count 15.
        part->setRange(3 * static_cast<int>(readU32(record)), 3 * static_cast<int>(readU32(record + 4)),
                       static_cast<int>(readU32(record + 8)), static_cast<int>(readU32(record + 12)));
        part->setStageState(0, RenderStateType::textureMode, RenderStateValue::textureWrap);
        std::string name(reinterpret_cast<const char*>(record + 16));
        // An empty name leaves the part without a texture.
        if (!name.empty())
            part->setTexture(0, loadTexture(false, name, true), name);
    }

    // A buffer that cannot be created is passed to the mesh as null; a null lock skips the copy
    // but still unlocks.
    VertexBuffer* vertexBuffer = createVertexBuffer(dynamic, h.vertices);
    if (vertexBuffer) {
        Vertex* out = vertexBuffer->lock();
        for (int i = 0; out && i < h.vertices; ++i) {
            const unsigned char* record = bytes + verticesAt + static_cast<long long>(i) * h.vertexSize;
            Vertex& v = out[i];
            // Each vertex record holds position, normal, a colour word and one coordinate pair in
            // that order; the second pair is zeroed.
            v.x = readF32(record);
            v.y = readF32(record + 4);
            v.z = readF32(record + 8);
            v.nx = readF32(record + 12);
            v.ny = readF32(record + 16);
            v.nz = readF32(record + 20);
            v.color = readU32(record + 24);
            v.u1 = readF32(record + 28);
            v.v1 = readF32(record + 32);
            v.u2 = 0;
            v.v2 = 0;
        }
        vertexBuffer->unlock();
    }
    mesh->setVertexBuffer(vertexBuffer);

    // Each triangle record becomes three consecutive 32-bit indices.
    IndexBuffer* indexBuffer = createIndexBuffer(dynamic, 3 * h.triangles);
    if (indexBuffer) {
        uint32_t* out = indexBuffer->lock();
        for (int t = 0; out && t < h.triangles; ++t) {
            const unsigned char* record = bytes + trianglesAt + static_cast<long long>(t) * h.triangleSize;
            for (int k = 0; k < 3; ++k)
                out[3 * t + k] = readU32(record + 4 * k);
        }
        indexBuffer->unlock();
    }
    mesh->setIndexBuffer(indexBuffer);
    return mesh;
}

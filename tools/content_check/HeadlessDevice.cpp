#include "HeadlessDevice.h"

#include "IndexBuffer.h"
#include "Light.h"
#include "Matrix4.h"
#include "Texture.h"
#include "VertexBuffer.h"

#include <vector>

namespace {

// Larger buffers than this get no storage.
const int maxBufferCount = 1 << 24;

int usableCount(int count)
{
    return count > 0 && count <= maxBufferCount ? count : 0;
}

class HeadlessTexture : public Texture {
public:
    HeadlessTexture(bool renderTarget, const uint32_t* pixels, int width, int height)
        : Texture(renderTarget, width, height), texels_(buildTextureTexels(pixels, width, height))
    {
        if (texels_.empty()) {
            textureWidth_ = 0;
            textureHeight_ = 0;
        }
    }
    uint32_t* lock() override { return texels_.empty() ? nullptr : texels_.data(); }
    void unlock() override {}

private:
    std::vector<uint32_t> texels_;
};

class HeadlessVertexBuffer : public VertexBuffer {
public:
    HeadlessVertexBuffer(bool dynamic, int count)
        : VertexBuffer(dynamic, count), vertices_(static_cast<size_t>(count_))
    {
    }
    Vertex* lock() override { return vertices_.data(); }
    void unlock() override {}

private:
    std::vector<Vertex> vertices_;
};

class HeadlessIndexBuffer : public IndexBuffer {
public:
    HeadlessIndexBuffer(bool dynamic, int count)
        : IndexBuffer(dynamic, count), indices_(static_cast<size_t>(count_))
    {
    }
    uint32_t* lock() override { return indices_.data(); }
    void unlock() override {}

private:
    std::vector<uint32_t> indices_;
};

} // namespace

HeadlessDevice::HeadlessDevice()
{
    Device::setInstance(this);
}

HeadlessDevice::~HeadlessDevice()
{
    registry_.releaseAll();
}

int HeadlessDevice::run(int width, int height, bool, const std::string&, bool, bool)
{
    width_ = width;
    height_ = height;
    onInit();
    return 0;
}

void HeadlessDevice::forgetLight(Light* light) { registry_.forgetLight(light); }
void HeadlessDevice::forgetTexture(Texture* texture) { registry_.forgetTexture(texture); }
void HeadlessDevice::forgetVertexBuffer(VertexBuffer* buffer) { registry_.forgetVertexBuffer(buffer); }
void HeadlessDevice::forgetIndexBuffer(IndexBuffer* buffer) { registry_.forgetIndexBuffer(buffer); }

void HeadlessDevice::requestQuit()
{
}

int HeadlessDevice::width() { return width_; }
int HeadlessDevice::height() { return height_; }

void HeadlessDevice::getDisplayInfo(DisplayInfo& out)
{
    out = DisplayInfo();
    out.apiName = "none";
}

IndexBuffer* HeadlessDevice::createIndexBuffer(bool dynamic, int count)
{
    IndexBuffer* buffer = new HeadlessIndexBuffer(dynamic, usableCount(count));
    registry_.addIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* HeadlessDevice::createVertexBuffer(bool dynamic, int count)
{
    VertexBuffer* buffer = new HeadlessVertexBuffer(dynamic, usableCount(count));
    registry_.addVertexBuffer(buffer);
    return buffer;
}

Texture* HeadlessDevice::createTexture(bool renderTarget, const uint32_t* pixels, int width, int height)
{
    Texture* texture = new HeadlessTexture(renderTarget, pixels, width, height);
    registry_.addTexture(texture);
    return texture;
}

Light* HeadlessDevice::createLight()
{
    return registry_.createLight();
}

void HeadlessDevice::releaseAllResources()
{
    registry_.releaseAll();
}

void HeadlessDevice::getMousePosition(int* x, int* y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}

void HeadlessDevice::getMatrix(Matrix4& out)
{
    out = Matrix4();
}

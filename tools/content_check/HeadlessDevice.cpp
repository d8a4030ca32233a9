/*
 * Backs the Device interface without a screen: construction installs the object as the Device
 * instance, textures and buffers keep their data in vectors, and each texture, buffer and light
 * made here goes into registry_, which releases them on releaseAllResources and again on
 * destruction. The forget calls pass removals on to the registry. run records the size, calls
 * onInit once and returns.
 */
#include "HeadlessDevice.h"

#include "IndexBuffer.h"
#include "Light.h"
#include "Matrix4.h"
#include "Texture.h"
#include "Vertex.h"
#include "VertexBuffer.h"

#include <vector>

namespace {

// Larger buffers than this get no storage.
const int maxBufferCount = 1 << 24;

// Counts of zero or less, or above 1 << 24, become 0: -1 and 1 << 25 give 0, while 100 stays 100.
int usableCount(int count)
{
    return count > 0 && count <= maxBufferCount ? count : 0;
}

class HeadlessTexture : public Texture {
public:
    HeadlessTexture(bool renderTarget, const uint32_t* pixels, int width, int height)
        : Texture(renderTarget, width, height), texels_(buildTextureTexels(pixels, width, height))
    {
        // When buildTextureTexels yields nothing, the recorded size becomes 0 x 0 to match the
        // empty storage.
        if (texels_.empty()) {
            textureWidth_ = 0;
            textureHeight_ = 0;
        }
    }
    // An empty texture hands out null rather than a pointer into an empty vector.
    uint32_t* lock() override { return texels_.empty() ? nullptr : texels_.data(); }
    void unlock() override {}

private:
    std::vector<uint32_t> texels_;
};

// A vertex or index buffer of `Element`s.
template <class Buffer, class Element>
class HeadlessBuffer : public Buffer {
public:
    // elements_ is sized from the count_ the base stores, reached through this-> because the base
    // class depends on the template parameter.
    HeadlessBuffer(bool dynamic, int count)
        : Buffer(dynamic, count), elements_(static_cast<size_t>(this->count_))
    {
    }
    Element* lock() override { return elements_.data(); }
    void unlock() override {}

private:
    std::vector<Element> elements_;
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

// The fullscreen, title, vsync and extension arguments are ignored; with no frame loop, run
// returns 0 as soon as onInit does.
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

// usableCount keeps a negative or huge count from sizing the storage.
IndexBuffer* HeadlessDevice::createIndexBuffer(bool dynamic, int count)
{
    IndexBuffer* buffer = new HeadlessBuffer<IndexBuffer, uint32_t>(dynamic, usableCount(count));
    registry_.addIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* HeadlessDevice::createVertexBuffer(bool dynamic, int count)
{
    VertexBuffer* buffer = new HeadlessBuffer<VertexBuffer, Vertex>(dynamic, usableCount(count));
    registry_.addVertexBuffer(buffer);
    return buffer;
}

Texture* HeadlessDevice::createTexture(bool renderTarget, const uint32_t* pixels, int width, int height)
{
    Texture* texture = new HeadlessTexture(renderTarget, pixels, width, height);
    registry_.addTexture(texture);
    return texture;
}

// Lights are made by the registry itself instead of being created here and then added.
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
    // Either pointer may be null; only the non-null ones are written.
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}

void HeadlessDevice::getMatrix(Matrix4& out)
{
    out = Matrix4();
}

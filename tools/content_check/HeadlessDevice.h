/*
 * Declares a Device that owns no window and draws nothing: resource creation and the forget calls
 * go through its ResourceRegistry, while the drawing, state, stencil and fog calls are empty.
 * Queries answer from what was stored or with zeros: the size set by run, the last matrix mode and
 * texture stage set, and 0 for fps, primitives drawn and every render state. Loaders can still
 * lock textures and buffers and write into them, because their storage lives in memory.
 */
#ifndef QUORIN_HEADLESSDEVICE_H
#define QUORIN_HEADLESSDEVICE_H

#include "Device.h"
#include "ResourceRegistry.h"

// A device without a window or a screen, for loading content where nothing
// is drawn (the content check the archive builder runs): textures and
// buffers keep their contents in memory, as the loaders write them, and
// every drawing operation does nothing. run() only calls onInit.
class HeadlessDevice : public Device {
public:
    HeadlessDevice();
    ~HeadlessDevice() override;

    int run(int width, int height, bool fullscreen, const std::string& title, bool vsync,
            bool useExtensions) override;
    void forgetLight(Light* light) override;
    void forgetTexture(Texture* texture) override;
    void forgetVertexBuffer(VertexBuffer* buffer) override;
    void forgetIndexBuffer(IndexBuffer* buffer) override;
    void requestQuit() override;
    int width() override;
    int height() override;
    void getDisplayInfo(DisplayInfo& out) override;
    IndexBuffer* createIndexBuffer(bool dynamic, int count) override;
    VertexBuffer* createVertexBuffer(bool dynamic, int count) override;
    Texture* createTexture(bool renderTarget, const uint32_t* pixels, int width, int height) override;
    Light* createLight() override;
    void releaseAllResources() override;
    void setConsole(Console*) override {}
    void setMousePosition(int, int) override {}
    void getMousePosition(int* x, int* y) override;
    void setCursor(const uint8_t*, const uint8_t*, int, int) override {}
    void setViewport(int, int, int, int) override {}
    // Stored so that matrixMode() returns what was last set; the matrices themselves are never
    // kept.
    void setMatrixMode(int mode) override { matrixMode_ = mode; }
    int matrixMode() override { return matrixMode_; }
    void getMatrix(Matrix4& out) override;
    void pushMatrix() override {}
    void popMatrix() override {}
    void loadIdentity() override {}
    void loadMatrix(const Matrix4&) override {}
    void rotate(float, float, float, float) override {}
    void translate(float, float, float) override {}
    void scale(float, float, float) override {}
    void multMatrix(const Matrix4&) override {}
    int fps() override { return 0; }
    int primitivesDrawn() override { return 0; }
    void setClearColor(uint32_t) override {}
    void clear(int) override {}
    // Triangles, indexed draws and strips are accepted and dropped, which is why primitivesDrawn
    // can always answer 0.
    void drawTriangle(const Vertex[3]) override {}
    void drawIndexed(int, int, int, int) override {}
    void drawStrip(int, int) override {}
    void setRenderTarget(Texture*) override {}
    void setVertexBuffer(VertexBuffer*) override {}
    void setIndexBuffer(IndexBuffer*) override {}
    int textureStage() override { return textureStage_; }
    void setTextureStage(int stage) override { textureStage_ = stage; }
    void setTexture(Texture*) override {}
    void setStencilRef(int) override {}
    void setStencilMask(uint32_t) override {}
    void setStencilOp(int, int, int) override {}
    void setStencilWriteMask(uint32_t) override {}
    void setFogStart(float) override {}
    void setFogEnd(float) override {}
    void setFogDensity(float) override {}
    void setFogColor(float, float, float) override {}
    void setAmbient(float, float, float) override {}
    void setLight(Light*, bool) override {}
    void setRenderState(int, int) override {}
    // Always 0, whatever setRenderState was given, since no render state is stored.
    int getRenderState(int) override { return 0; }
    void pushRenderStates() override {}
    void popRenderStates() override {}
    void beginFrame() override {}
    void endFrame() override {}

private:
    // Holds each texture, buffer and light this device made until they are released or forgotten.
    ResourceRegistry registry_;
    // Zero until run records the requested size.
    int width_ = 0;
    int height_ = 0;
    int matrixMode_ = 0;
    // Starts at stage 0 and changes only through setTextureStage.
    int textureStage_ = 0;
};

#endif

/*
 * Implements the engine's device on SDL 1.2 and fixed-function OpenGL: run opens the window and
 * context, loads extensions, then loops polling events and held keys and drawing frames through
 * overridable hooks until a quit is asked for, and tears down in reverse order. Buffers, textures
 * and lights go through a registry (resources_) that run empties at the end, while the device
 * tracks the bound vertex buffer, index buffer and render target so forgetting one clears the
 * stale pointer. Render states are recorded in renderStates_ and applied at once, texture-bound
 * ones being replayed by setTexture. Whether multitexture and buffer objects are used is decided
 * once a context exists, and the drawing paths branch on that.
 */
#include "GlDevice.h"

#include "Console.h"
#include "CursorPicture.h"
#include "GlDisplayInfo.h"
#include "GlIndexBuffer.h"
#include "GlInput.h"
#include "GlTexture.h"
#include "GlVertexBuffer.h"
#include "Light.h"
#include "Matrix4.h"
#include "RenderState.h"
#include "SwapInterval.h"
#include "Vertex.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// Turns a colour byte into OpenGL's 0..1 range: 0x80 gives 128/255, about 0.502.
const float byteScale = 1.0f / 255.0f;

// OpenGL takes column-major arrays, Matrix4 is row by row.
Matrix4 transposeMatrix(const Matrix4& source)
{
    // Entry (r, c) of the result is entry (c, r) of the source, so the same function serves both
    // ways, into OpenGL and back in getMatrix.
    Matrix4 result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[4 * r + c] = source.m[4 * c + r];
    return result;
}

GLenum compareFunction(int value, int first)
{
    // Indexed by value - first, so value must lie from first to first + 6 (setRenderState checks
    // this before calling); first + 2 gives GL_EQUAL.
    static const GLenum functions[] = {GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_ALWAYS};
    return functions[value - first];
}

GLenum stencilOperation(int op)
{
    // Any value not listed maps to GL_KEEP.
    switch (op) {
    case StencilOp::zero: return GL_ZERO;
    case StencilOp::replace: return GL_REPLACE;
    case StencilOp::increment: return GL_INCR;
    case StencilOp::decrement: return GL_DECR;
    case StencilOp::invert: return GL_INVERT;
    default: return GL_KEEP;
    }
}

// Used for every array and index pointer, so one call serves both cases: base is the locked client
// pointer for dynamic buffers and null for buffer objects.
const unsigned char* offset(const unsigned char* base, size_t bytes)
{
    // With a buffer object bound, base is null and the "pointer" is a byte
    // offset into the buffer.
    return reinterpret_cast<const unsigned char*>(reinterpret_cast<uintptr_t>(base) + bytes);
}

// Mesa unloads its driver whenever SDL closes the display and loads it again
// for the next window (getDisplayInfo before run does both). Keeping it
// loaded for the rest of the process spares that, and keeps what the
// driver allocated attributable to it in leak reports.
void keepDriverLoaded()
{
#ifdef __linux__
    // Walks every loaded object and reopens each whose path holds "/dri/" or "gallium" with
    // RTLD_NOLOAD, which only takes a handle to an object already present, and RTLD_NODELETE,
    // which keeps it mapped after later dlclose calls; the callback returns 0 so the walk goes on
    // over all objects.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "/dri/") || std::strstr(name, "gallium")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

} // namespace

// Routes the held keys of a loop turn to the game and the console.
class GlDevice::HeldKeyReceiver : public KeyReceiver {
public:
    // Built on the stack for one pollKeys call; it holds a reference to the device, so it must not
    // outlive that call.
    explicit HeldKeyReceiver(GlDevice& device) : device_(device) {}
    void gameKey(int key) override { device_.onKey(key); }
    // The console pointer is read on every call, so keys to the console are dropped when none is
    // set and setConsole takes effect on the next key.
    bool hasConsole() override { return device_.console_ != nullptr; }
    bool consoleVisible() override { return device_.console_ && device_.console_->isVisible(); }
    void consoleKey(int key) override
    {
        if (device_.console_)
            device_.console_->onKey(key);
    }

private:
    GlDevice& device_;
};

// Registers itself as the process-wide Device instance, which current() reads back; matrixMode_ 1
// stands for the model-view stack, stencilMask_ starts with every bit compared, and maxLights_
// holds 8 until ensureExtensions asks the driver.
GlDevice::GlDevice()
    : quit_(false),
      width_(0),
      height_(0),
      extensionsInitialised_(false),
      extensionsCapable_(false),
      extensionsInUse_(false),
      console_(nullptr),
      mouseX_(0),
      mouseY_(0),
      matrixMode_(1),
      primitivesDrawn_(0),
      renderTarget_(nullptr),
      clearColor_(0),
      renderStates_(this),
      textureStage_(0),
      stencilRef_(0),
      stencilMask_(0xFFFFFFFFu),
      vertexArrayBase_(nullptr),
      indexArrayBase_(nullptr),
      boundVertexBuffer_(nullptr),
      boundIndexBuffer_(nullptr),
      cursor_(nullptr),
      maxLights_(8),
      bgraColorArrays_(false)
{
    Device::setInstance(this);
}

GlDevice::~GlDevice()
{
    // run has deleted the resources already; the registry only frees its
    // lists. A cursor is left only when run never got to shut SDL down.
    if (cursor_ && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_FreeCursor(cursor_);
}

GlDevice* GlDevice::current()
{
    // Null when no device is registered or the registered one is not a GlDevice.
    return dynamic_cast<GlDevice*>(Device::instance());
}

bool GlDevice::contextAlive()
{
    // True only with SDL's video running and a current video surface made with SDL_OPENGL, the
    // case in which GL calls have a context to act on.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_Surface* screen = SDL_GetVideoSurface();
    return screen && (screen->flags & SDL_OPENGL);
}

// ---------------------------------------------------------------- life ---

int GlDevice::run(int width, int height, bool fullscreen, const std::string& title,
                  bool vsync, bool useExtensions)
{
    // Returns 1 when SDL, the window or the context cannot be had, after freeing the cursor and
    // shutting SDL down, and 0 when the loop ends normally; the size is stored first because
    // setViewport and setRenderTarget read width_ and height_.
    width_ = width;
    height_ = height;
    // Cleared before onInit, so a quit asked for while loading is kept.
    quit_ = false;

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "racer_gl: SDL cannot start its video subsystem: %s\n", SDL_GetError());
        return 1;
    }

    const uint8_t* cursorData = nullptr;
    const uint8_t* cursorMask = nullptr;
    int hotX = 0;
    int hotY = 0;
    // setCursor leaves the pointer as it is and only reports when decoding gave no picture or SDL
    // refuses it.
    decodeCursorPicture(&cursorData, &cursorMask, &hotX, &hotY);
    setCursor(cursorData, cursorMask, hotX, hotY);

    const SDL_VideoInfo* videoInfo = SDL_GetVideoInfo();
    // Zero bits per pixel, used when SDL reports no format, lets SDL_SetVideoMode keep the
    // display's current depth.
    const int bitsPerPixel = videoInfo && videoInfo->vfmt ? videoInfo->vfmt->BitsPerPixel : 0;
    // The GL attributes act only on the next SDL_SetVideoMode, so they must come before it: 8 bits
    // per colour, double buffering, 24-bit depth and 8-bit stencil.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_WM_SetCaption(title.c_str(), nullptr);

    Uint32 flags = SDL_OPENGL;
    if (fullscreen)
        flags |= SDL_FULLSCREEN;
    if (!SDL_SetVideoMode(width, height, bitsPerPixel, flags)) {
        std::fprintf(stderr, "racer_gl: cannot open a %d x %d OpenGL window: %s\n",
                     width, height, SDL_GetError());
        SDL_FreeCursor(cursor_);
        cursor_ = nullptr;
        SDL_Quit();
        return 1;
    }
    // A null version string means no context is current, so the window is of no use for drawing.
    if (!glGetString(GL_VERSION)) {
        std::fprintf(stderr, "racer_gl: the OpenGL driver answers no version: no usable context\n");
        SDL_FreeCursor(cursor_);
        cursor_ = nullptr;
        SDL_Quit();
        return 1;
    }

    // Extensions load before the swap interval is set, since being able to set it is part of
    // extensionsCapable; the warning appears only when vsync was asked for and could not be had.
    initExtensions();
    if (extensionsCapable() && !setSwapInterval(vsync ? 1 : 0) && vsync)
        std::fprintf(stderr, "racer_gl: the driver does not synchronise frames with the display\n");
    // Capability is measured first, so asking not to use extensions can only turn their use off.
    if (!useExtensions)
        setUseExtensions(false);

    // Render states return to their defaults before onInit, so the subclass's own settings stay;
    // the console's graphics are made after onInit and released before onShutdown.
    renderStates_.reset();
    onInit();
    if (console_)
        console_->createGraphics();

    // A do-while runs at least one frame, even when onInit already asked to quit.
    do {
        pollEvents();
        stepFrame();
    } while (!quit_);

    if (console_) {
        console_->releaseGraphics();
        console_ = nullptr;
    }
    // onShutdown runs before the registry's remaining buffers, textures and lights are released,
    // so it can still use them; the cursor is freed before SDL_Quit.
    onShutdown();
    releaseAllResources();

    SDL_FreeCursor(cursor_);
    cursor_ = nullptr;
    SDL_Quit();
    return 0;
}

void GlDevice::stepFrame()
{
    // clock_.tick receives SDL's millisecond count and gives the elapsed value handed to onFrame
    // and the console.
    const float elapsed = clock_.tick(ticks());
    primitivesDrawn_ = 0;
    beginFrame();
    // Clearing renderTarget_ first makes setRenderTarget skip the copy into a target still set
    // from the last frame and only reset the viewport to the whole window, so such a target never
    // receives that frame.
    renderTarget_ = nullptr;
    setRenderTarget(nullptr);
    // Every frame starts on texture stage 0.
    setTextureStage(0);
    onFrame(elapsed);
    // The console draws after onFrame, so it lands over the game's picture.
    if (console_)
        console_->draw(elapsed);
    endFrame();
}

uint32_t GlDevice::ticks()
{
    return SDL_GetTicks();
}

void GlDevice::pollEvents()
{
    SDL_Event event;
    // Drains every queued event before reading held keys; takeEvent gets the mouse fields with
    // each event, and a true result ends the loop after this frame.
    while (SDL_PollEvent(&event)) {
        if (takeEvent(event, mouseX_, mouseY_))
            quit_ = true;
    }
    pollKeys();
}

void GlDevice::pollKeys()
{
    int keyCount = 0;
    // SDL's key array and mouse button mask are read as they stand after polling; a true result
    // from deliverHeldKeys also ends the loop after this frame.
    const Uint8* keys = SDL_GetKeyState(&keyCount);
    const Uint8 buttons = SDL_GetMouseState(nullptr, nullptr);
    HeldKeyReceiver receiver(*this);
    if (deliverHeldKeys(keys, keyCount, buttons, receiver))
        quit_ = true;
}

// Default hooks do nothing; run calls onInit once, onFrame and beginFrame each frame, onKey per
// held game key and onShutdown once.
void GlDevice::onInit() {}
void GlDevice::onFrame(float) {}
void GlDevice::onKey(int) {}
void GlDevice::onShutdown() {}
void GlDevice::beginFrame() {}

void GlDevice::endFrame()
{
    SDL_GL_SwapBuffers();
}

void GlDevice::requestQuit()
{
    // Only sets the flag: the current frame finishes and the loop stops after it.
    quit_ = true;
}

int GlDevice::width() { return width_; }
int GlDevice::height() { return height_; }
int GlDevice::fps() { return clock_.fps(); }
// Counts from the start of the current frame, since stepFrame resets it.
int GlDevice::primitivesDrawn() { return primitivesDrawn_; }

void GlDevice::setConsole(Console* console)
{
    // The console is not owned; run releases its graphics and drops the pointer at shutdown.
    console_ = console;
}

// ---------------------------------------------------------- extensions ---

bool GlDevice::ensureExtensions()
{
    // Returns false without recording anything while there is no context, so a later call tries
    // again; the flag is set before glewInit, so a failing glewInit is not retried.
    if (extensionsInitialised_)
        return true;
    if (!contextAlive())
        return false;   // try again once there is a context
    extensionsInitialised_ = true;
    keepDriverLoaded();
    const GLenum result = glewInit();
    if (result != GLEW_OK) {
        std::fprintf(stderr, "racer_gl: cannot load the OpenGL extensions (%s); drawing with OpenGL 1.1\n",
                     reinterpret_cast<const char*>(glewGetErrorString(result)));
    }
    // Capable means GLEW loaded, each buffer-object and multitexture entry point is present and
    // the swap interval can be set; lacking any one, drawing keeps to OpenGL 1.1 paths.
    extensionsCapable_ = result == GLEW_OK
        && glGenBuffersARB && glDeleteBuffersARB && glBindBufferARB && glBufferDataARB
        && glMultiTexCoord2fARB && glActiveTextureARB && glClientActiveTextureARB
        && swapIntervalAvailable();
    // Use follows capability by default; setUseExtensions can only narrow it.
    extensionsInUse_ = extensionsCapable_;
    // Without BGRA arrays, setVertexBuffer reads colours as four bytes in memory order.
    bgraColorArrays_ = result == GLEW_OK && GLEW_ARB_vertex_array_bgra;
    // 8 stays if the query writes nothing.
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    maxLights_ = lights;
    return true;
}

void GlDevice::initExtensions()
{
    ensureExtensions();
    // Resets use to the full capability, undoing an earlier setUseExtensions(false).
    extensionsInUse_ = extensionsCapable();
}

bool GlDevice::extensionsCapable()
{
    ensureExtensions();
    return extensionsCapable_;
}

bool GlDevice::useExtensions()
{
    return extensionsInUse_;
}

void GlDevice::setUseExtensions(bool on)
{
    ensureExtensions();
    // Turning use on without the capability leaves it off.
    extensionsInUse_ = on && extensionsCapable_;
}

// When SDL's video is not running it starts SDL and opens a 640 x 480 OpenGL window only to have a
// context, then shuts SDL down; otherwise the current context is asked. Either failure still fills
// out, with no capability and no modes.
void GlDevice::getDisplayInfo(DisplayInfo& out)
{
    bool startedHere = false;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_Init(SDL_INIT_VIDEO) < 0) {
            std::fprintf(stderr, "racer_gl: SDL cannot start its video subsystem: %s\n", SDL_GetError());
            fillDisplayInfo(out, "", "", "", "", false, nullptr);
            return;
        }
        startedHere = true;
        if (!SDL_SetVideoMode(640, 480, 32, SDL_OPENGL)) {
            std::fprintf(stderr, "racer_gl: cannot open an OpenGL window: %s\n", SDL_GetError());
            fillDisplayInfo(out, "", "", "", "", false, nullptr);
            SDL_Quit();
            return;
        }
    }
    SDL_PixelFormat format = {};
    // Modes are listed for a 32-bit format, fullscreen and in hardware.
    format.BitsPerPixel = 32;
    // extensionsCapable may load the extensions here, and what it records is kept for later calls,
    // run's included.
    fillDisplayInfo(out,
                    reinterpret_cast<const char*>(glGetString(GL_VENDOR)),
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                    reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                    extensionsCapable(),
                    SDL_ListModes(&format, SDL_FULLSCREEN | SDL_HWSURFACE));
    if (startedHere)
        SDL_Quit();
}

// ----------------------------------------------------------- resources ---

IndexBuffer* GlDevice::createIndexBuffer(bool dynamic, int count)
{
    // Only buffers actually created are registered, so releaseAllResources at the end of run
    // reaches them; a failed creation returns null as is.
    GlIndexBuffer* buffer = createGlIndexBuffer(dynamic, count);
    if (buffer)
        resources_.addIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GlDevice::createVertexBuffer(bool dynamic, int count)
{
    GlVertexBuffer* buffer = createGlVertexBuffer(dynamic, count);
    if (buffer)
        resources_.addVertexBuffer(buffer);
    return buffer;
}

Texture* GlDevice::createTexture(bool renderTarget, const uint32_t* pixels, int width, int height)
{
    // Textures, render targets included, are registered the same way.
    GlTexture* texture = createGlTexture(renderTarget, pixels, width, height);
    if (texture)
        resources_.addTexture(texture);
    return texture;
}

Light* GlDevice::createLight()
{
    // Lights are made by the registry itself, whose list setLight searches when a light is
    // disabled.
    return resources_.createLight();
}

void GlDevice::forgetLight(Light* light)
{
    resources_.forgetLight(light);
}

void GlDevice::forgetTexture(Texture* texture)
{
    // A forgotten render target must not receive the next back-buffer copy in setRenderTarget.
    if (renderTarget_ == texture)
        renderTarget_ = nullptr;
    resources_.forgetTexture(texture);
}

void GlDevice::forgetVertexBuffer(VertexBuffer* buffer)
{
    // Drops the binding before the registry forgets the buffer, so draws return early until
    // another buffer is set instead of reading through a stale pointer.
    if (boundVertexBuffer_ == buffer) {
        boundVertexBuffer_ = nullptr;
        vertexArrayBase_ = nullptr;
    }
    resources_.forgetVertexBuffer(buffer);
}

void GlDevice::forgetIndexBuffer(IndexBuffer* buffer)
{
    if (boundIndexBuffer_ == buffer) {
        boundIndexBuffer_ = nullptr;
        indexArrayBase_ = nullptr;
    }
    resources_.forgetIndexBuffer(buffer);
}

void GlDevice::releaseAllResources()
{
    resources_.releaseAll();
}

// --------------------------------------------------------------- mouse ---

void GlDevice::setMousePosition(int x, int y)
{
    // Negative coordinates are clamped to 0 before SDL moves the pointer.
    SDL_WarpMouse(static_cast<Uint16>(x < 0 ? 0 : x), static_cast<Uint16>(y < 0 ? 0 : y));
}

void GlDevice::getMousePosition(int* x, int* y)
{
    // Either pointer may be null; the values are those recorded while events were polled.
    if (x)
        *x = mouseX_;
    if (y)
        *y = mouseY_;
}

void GlDevice::setCursor(const uint8_t* data, const uint8_t* mask, int hotX, int hotY)
{
    if (!data || !mask) {
        std::fprintf(stderr, "racer_gl: a mouse pointer without its picture was not set\n");
        return;
    }
    SDL_Cursor* cursor = SDL_CreateCursor(const_cast<Uint8*>(data), const_cast<Uint8*>(mask),
                                          32, 32, hotX, hotY);
    if (!cursor) {
        std::fprintf(stderr, "racer_gl: cannot create the mouse pointer: %s\n", SDL_GetError());
        return;
    }
    // The new pointer is shown before the old one is freed, so SDL never holds a freed cursor; on
    // failure above, the old pointer stays.
    SDL_SetCursor(cursor);
    if (cursor_)
        SDL_FreeCursor(cursor_);
    cursor_ = cursor;
}

// ------------------------------------------------- matrices, viewport ---

void GlDevice::setViewport(int x, int y, int width, int height)
{
    // Callers put the origin at the top left, OpenGL at the bottom left: in a 480-high window, y 0
    // and height 100 give an OpenGL y of 380.
    glViewport(x, height_ - y - height, width, height);
}

void GlDevice::setMatrixMode(int mode)
{
    matrixMode_ = mode;
    // 0 selects the projection stack and every other value the model-view stack; getMatrix reads
    // back whichever matrixMode_ names.
    glMatrixMode(mode == 0 ? GL_PROJECTION : GL_MODELVIEW);
}

int GlDevice::matrixMode()
{
    return matrixMode_;
}

void GlDevice::getMatrix(Matrix4& out)
{
    Matrix4 columns;
    // OpenGL returns columns, transposed here into the row order Matrix4 keeps.
    glGetFloatv(matrixMode_ == 0 ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, columns.m);
    out = transposeMatrix(columns);
}

void GlDevice::pushMatrix() { glPushMatrix(); }
void GlDevice::popMatrix() { glPopMatrix(); }
void GlDevice::loadIdentity() { glLoadIdentity(); }

void GlDevice::loadMatrix(const Matrix4& m)
{
    // Transposed into OpenGL's column order before loading; multMatrix does the same.
    const Matrix4 columns = transposeMatrix(m);
    glLoadMatrixf(columns.m);
}

void GlDevice::multMatrix(const Matrix4& m)
{
    const Matrix4 columns = transposeMatrix(m);
    glMultMatrixf(columns.m);
}

void GlDevice::rotate(float angleDegrees, float x, float y, float z) { glRotatef(angleDegrees, x, y, z); }
void GlDevice::translate(float x, float y, float z) { glTranslatef(x, y, z); }
void GlDevice::scale(float x, float y, float z) { glScalef(x, y, z); }

// ------------------------------------------------- clearing, drawing ---

void GlDevice::setClearColor(uint32_t rgb)
{
    clearColor_ = rgb;
}

void GlDevice::clear(int flags)
{
    // clearColor_ is 0xRRGGBB: 0x336699 gives 0.2, 0.4 and 0.6 with alpha 0; depth clears to the
    // far value 1.
    glClearColor(((clearColor_ >> 16) & 0xFF) * byteScale, ((clearColor_ >> 8) & 0xFF) * byteScale,
                 (clearColor_ & 0xFF) * byteScale, 0.0f);
    glClearDepth(1.0);
    // Buffers not asked for are left alone, and with no flag at all glClear is not called.
    GLbitfield mask = 0;
    if (flags & ClearFlags::color)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & ClearFlags::depth)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & ClearFlags::stencil)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        glClear(mask);
}

// Draws in immediate mode, independent of any bound buffers, and counts one primitive.
void GlDevice::drawTriangle(const Vertex v[3])
{
    if (!v)
        return;
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; ++i) {
        const Vertex& vertex = v[i];
        // Only the low 24 bits are used: 0xFF8000 gives 1.0, about 0.5 and 0.0.
        glColor3f(((vertex.color >> 16) & 0xFF) * byteScale, ((vertex.color >> 8) & 0xFF) * byteScale,
                  (vertex.color & 0xFF) * byteScale);
        glNormal3f(vertex.nx, vertex.ny, vertex.nz);
        // With multitexture both coordinate pairs go to units 0 and 1; without it only the first
        // pair is given.
        if (extensionsInUse_) {
            glMultiTexCoord2fARB(GL_TEXTURE0_ARB, vertex.u1, vertex.v1);
            glMultiTexCoord2fARB(GL_TEXTURE1_ARB, vertex.u2, vertex.v2);
        } else {
            glTexCoord2f(vertex.u1, vertex.v1);
        }
        glVertex3f(vertex.x, vertex.y, vertex.z);
    }
    glEnd();
    primitivesDrawn_ += 1;
}

// The first two arguments are not used; nothing is drawn without both buffers bound or with no
// indices.
void GlDevice::drawIndexed(int, int, int startIndex, int indexCount)
{
    if (!boundVertexBuffer_ || !boundIndexBuffer_ || indexCount <= 0)
        return;
    // Written as a subtraction so no sum can overflow: with 30 indices and indexCount 6,
    // startIndex 24 is drawn and 25 refused.
    if (startIndex < 0 || startIndex > boundIndexBuffer_->count() - indexCount) {
        std::fprintf(stderr, "racer_gl: indices %d to %d lie outside the index buffer of %d; not drawn\n",
                     startIndex, startIndex + indexCount - 1, boundIndexBuffer_->count());
        return;
    }
    // Indices are 32-bit, so the start lies 4 bytes per index into the buffer object or the locked
    // client memory.
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT,
                   offset(indexArrayBase_, static_cast<size_t>(startIndex) * sizeof(uint32_t)));
    primitivesDrawn_ += indexCount;
}

void GlDevice::drawStrip(int firstVertex, int count)
{
    if (!boundVertexBuffer_ || count <= 0)
        return;
    // Same bounds rule as drawIndexed: with 10 vertices and count 4, firstVertex 6 is the last
    // accepted.
    if (firstVertex < 0 || firstVertex > boundVertexBuffer_->count() - count) {
        std::fprintf(stderr, "racer_gl: vertices %d to %d lie outside the vertex buffer of %d; not drawn\n",
                     firstVertex, firstVertex + count - 1, boundVertexBuffer_->count());
        return;
    }
    glDrawArrays(GL_TRIANGLE_STRIP, firstVertex, count);
    primitivesDrawn_ += count + 2;
}

void GlDevice::setRenderTarget(Texture* target)
{
    // Switching away from a target copies the back buffer's lower-left textureWidth x
    // textureHeight pixels into that target's texture.
    if (renderTarget_) {
        // OpenGL always draws into the back buffer: the frame drawn for the
        // texture becomes its picture now.
        GLint bound = 0;
        // The current binding is saved and rebound after the copy, so the caller's texture stays
        // bound.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, static_cast<GlTexture*>(renderTarget_)->name());
        glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, renderTarget_->textureWidth(),
                         renderTarget_->textureHeight(), 0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    renderTarget_ = target;
    // The viewport follows the new target's size, or the whole window for null.
    if (target)
        glViewport(0, 0, target->width(), target->height());
    else
        glViewport(0, 0, width_, height_);
}

// -------------------------------------------------------------- buffers ---

void GlDevice::setVertexBuffer(VertexBuffer* buffer)
{
    // Dynamic buffers are drawn from client memory, their locked pointer becoming the base of
    // every array pointer; static ones are bound as buffer objects with a null base, so the same
    // offsets become byte offsets into them.
    boundVertexBuffer_ = buffer;
    vertexArrayBase_ = nullptr;
    // Null turns off the position and normal arrays; draws then return early as no buffer is
    // bound.
    if (!buffer) {
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        return;
    }
    GlVertexBuffer* glBuffer = static_cast<GlVertexBuffer*>(buffer);
    if (buffer->isDynamic()) {
        vertexArrayBase_ = reinterpret_cast<const unsigned char*>(glBuffer->lock());
        // Client memory must not be read as offsets into a buffer object.
        if (extensionsCapable_)
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    } else {
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, glBuffer->name());
    }
    const unsigned char* base = vertexArrayBase_;
    // Every array steps by a whole Vertex, so the fields are read interleaved.
    const GLsizei stride = sizeof(Vertex);
    // Colour words are 0xAARRGGBB, B, G, R, A in memory: read as BGRA when
    // the driver can, so vertex colours come out as written.
    glColorPointer(bgraColorArrays_ ? GL_BGRA : 4, GL_UNSIGNED_BYTE, stride,
                   offset(base, offsetof(Vertex, color)));
    // The colour array is set up above but switched on and off by the blend modes in
    // setRenderState; the other arrays are enabled here.
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, offset(base, offsetof(Vertex, x)));
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, stride, offset(base, offsetof(Vertex, nx)));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Stage 1 reads the pair 8 bytes (two floats) after u1; glTexCoordPointer acts on the
    // client-active unit, so each stage is selected in turn and the caller's stage restored.
    if (extensionsInUse_) {
        const int stage = textureStage_;
        for (int s = 0; s < 2; ++s) {
            setTextureStage(s);
            glTexCoordPointer(2, GL_FLOAT, stride, offset(base, offsetof(Vertex, u1) + 8 * s));
        }
        setTextureStage(stage);
    } else {
        // Without multitexture only the first pair is given, to the single unit.
        glTexCoordPointer(2, GL_FLOAT, stride, offset(base, offsetof(Vertex, u1)));
    }
}

void GlDevice::setIndexBuffer(IndexBuffer* buffer)
{
    // Same split as setVertexBuffer: dynamic indices are read from locked client memory with
    // buffer object 0 bound, static ones from their buffer object; null only drops the binding.
    boundIndexBuffer_ = buffer;
    indexArrayBase_ = nullptr;
    if (!buffer)
        return;
    GlIndexBuffer* glBuffer = static_cast<GlIndexBuffer*>(buffer);
    if (buffer->isDynamic()) {
        indexArrayBase_ = reinterpret_cast<const unsigned char*>(glBuffer->lock());
        if (extensionsCapable_)
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    } else {
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, glBuffer->name());
    }
}

// ------------------------------------------------------------- textures ---

int GlDevice::textureStage()
{
    return textureStage_;
}

void GlDevice::setTextureStage(int stage)
{
    // The stage is recorded even with a single unit, where singleUnitElsewhere uses it to keep
    // stages above 0 off that unit; only stages 0 and 1 are selected on the hardware.
    textureStage_ = stage;
    if (extensionsInUse_ && (stage == 0 || stage == 1)) {
        glActiveTextureARB(GL_TEXTURE0_ARB + stage);
        glClientActiveTextureARB(GL_TEXTURE0_ARB + stage);
    }
}

void GlDevice::setTexture(Texture* texture)
{
    // Without the multitexture extension OpenGL has one unit, and it holds
    // stage 0: a second stage's texture would replace the part's own
    // picture (a floor would show only its detail texture), so stages
    // above 0 leave the unit alone. Their blend and texture modes were
    // never queued (setRenderState), so nothing of theirs waits for the
    // next texture of stage 0 either.
    if (singleUnitElsewhere())
        return;
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GlTexture*>(texture)->name());
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // The current colour goes to white, which vertices take when no colour array is on, so a
    // modulating texture shows at full strength.
    glColor3f(1.0f, 1.0f, 1.0f);
    // Wrap modes live in the texture object and the environment in the
    // unit: the blend and texture modes chosen before now reach both.
    renderStates_.replayPending();
}

// ------------------------------------------------- stencil, fog, lights ---

void GlDevice::setStencilRef(int ref) { stencilRef_ = ref; }
// The reference and compare mask are only stored; they reach OpenGL the next time the stencilTest
// render state is set.
void GlDevice::setStencilMask(uint32_t mask) { stencilMask_ = mask; }
// Applies at once, unlike the reference and compare mask.
void GlDevice::setStencilWriteMask(uint32_t mask) { glStencilMask(mask); }

void GlDevice::setStencilOp(int fail, int depthFail, int pass)
{
    glStencilOp(stencilOperation(fail), stencilOperation(depthFail), stencilOperation(pass));
}

void GlDevice::setFogStart(float start) { glFogf(GL_FOG_START, start); }
void GlDevice::setFogEnd(float end) { glFogf(GL_FOG_END, end); }
void GlDevice::setFogDensity(float density) { glFogf(GL_FOG_DENSITY, density); }

void GlDevice::setFogColor(float r, float g, float b)
{
    const GLfloat color[4] = {r, g, b, 1.0f};
    glFogfv(GL_FOG_COLOR, color);
}

void GlDevice::setAmbient(float r, float g, float b)
{
    const GLfloat color[4] = {r, g, b, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, color);
}

void GlDevice::setLight(Light* light, bool enable)
{
    // Indices outside 0 to maxLights_ - 1 are reported and ignored.
    if (!light)
        return;
    const int index = light->index();
    if (index < 0 || index >= maxLights_) {
        std::fprintf(stderr, "racer_gl: light %d is beyond the driver's %d lights; ignored\n",
                     index, maxLights_);
        return;
    }
    const GLenum number = GL_LIGHT0 + index;
    if (!enable) {
        glDisable(number);
        // Lighting stays on while any registered light is still enabled.
        for (Light* other : resources_.lights()) {
            if (other && other->index() >= 0 && other->index() < maxLights_
                && glIsEnabled(GL_LIGHT0 + other->index()))
                return;
        }
        // Reached only when no other registered light is enabled.
        glDisable(GL_LIGHTING);
        return;
    }

    // The light's colour also becomes the front material's ambient and diffuse colour, and
    // enabling any light turns lighting on.
    const LightDesc& desc = light->desc();
    const GLfloat color[4] = {desc.color[0], desc.color[1], desc.color[2], 1.0f};
    glEnable(GL_LIGHTING);
    glMaterialfv(GL_FRONT, GL_AMBIENT, color);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, color);
    const GLfloat point[4] = {desc.position[0], desc.position[1], desc.position[2], 1.0f};
    switch (desc.type) {
    // Type 0 is directional: w 0 makes the position a direction, given with x and y negated and z
    // kept.
    case 0: {
        const GLfloat direction[4] = {-desc.direction[0], -desc.direction[1], desc.direction[2], 0.0f};
        glLightfv(number, GL_POSITION, direction);
        glLightfv(number, GL_DIFFUSE, color);
        break;
    }
    // Type 1 is a spot light at the position, with a fixed 45-degree cutoff and exponent 25.
    case 1: {
        const GLfloat direction[3] = {-desc.direction[0], -desc.direction[1], desc.direction[2]};
        glLightfv(number, GL_DIFFUSE, color);
        glLightfv(number, GL_POSITION, point);
        glLightfv(number, GL_SPOT_DIRECTION, direction);
        glLightfv(number, GL_CONSTANT_ATTENUATION, &desc.constantAttenuation);
        glLightf(number, GL_SPOT_CUTOFF, 45.0f);
        glLightf(number, GL_SPOT_EXPONENT, 25.0f);
        break;
    }
    // Type 2 is a point light with linear attenuation.
    case 2:
        glLightfv(number, GL_DIFFUSE, color);
        glLightfv(number, GL_POSITION, point);
        glLightfv(number, GL_LINEAR_ATTENUATION, &desc.linearAttenuation);
        break;
    // Any other type only enables the light number, with no position or colour set here.
    default:
        break;
    }
    glEnable(number);
}

// -------------------------------------------------------- render states ---

bool GlDevice::singleUnitElsewhere() const
{
    // True when multitexture is off and a stage above 0 is selected, a stage with no unit of its
    // own.
    return !extensionsInUse_ && textureStage_ > 0;
}

void GlDevice::setRenderState(int type, int value)
{
    // The value is recorded first, so getRenderState and push/pop see it whatever happens below;
    // the queue length taken before set lets truncatePending drop exactly what this call queued.
    const std::size_t queued = renderStates_.pending().size();
    renderStates_.set(type, value);
    // A stage without a unit of its own keeps none of its blend and texture
    // modes for a later replay: that replay would come with stage 0's
    // texture and apply them by stage 0's rules.
    if (singleUnitElsewhere())
        renderStates_.truncatePending(queued);
    switch (type) {
    case RenderStateType::depthTest:
        // depthOff also sets GL_NEVER besides disabling the test; values outside the listed ones
        // change nothing.
        if (value == RenderStateValue::depthOff) {
            glDepthFunc(GL_NEVER);
            glDisable(GL_DEPTH_TEST);
        } else if (value >= RenderStateValue::depthLess && value <= RenderStateValue::depthAlways) {
            // Values from depthLess to depthAlways must be consecutive: depthLess + 1 gives
            // GL_LEQUAL.
            glDepthFunc(compareFunction(value, RenderStateValue::depthLess));
            glEnable(GL_DEPTH_TEST);
        }
        break;
    case RenderStateType::stencilTest:
        if (value == RenderStateValue::stencilOff) {
            glDisable(GL_STENCIL_TEST);
        } else if (value >= RenderStateValue::stencilLess && value <= RenderStateValue::stencilAlways) {
            glEnable(GL_STENCIL_TEST);
            // Takes the reference and mask stored by setStencilRef and setStencilMask at this
            // moment.
            glStencilFunc(compareFunction(value, RenderStateValue::stencilLess), stencilRef_, stencilMask_);
        }
        break;
    case RenderStateType::cullMode:
        if (value == RenderStateValue::cullNone) {
            glDisable(GL_CULL_FACE);
        } else if (value == RenderStateValue::cullClockwise || value == RenderStateValue::cullCounterClockwise) {
            glEnable(GL_CULL_FACE);
            // Back faces are culled: cullClockwise makes counter-clockwise the front, so clockwise
            // triangles are dropped, and cullCounterClockwise the reverse.
            glCullFace(GL_BACK);
            glFrontFace(value == RenderStateValue::cullClockwise ? GL_CCW : GL_CW);
        }
        break;
    case RenderStateType::blendMode:
        // A second stage's combination has no unit of its own to act on.
        if (singleUnitElsewhere() && value != RenderStateValue::blendOff)
            break;
        switch (value) {
        case RenderStateValue::blendOff:
            glDisable(GL_BLEND);
            glDisableClientState(GL_COLOR_ARRAY);
            break;
        case RenderStateValue::blendAdditive:
            // Stage 0 blends with the framebuffer, adding the source weighted by its alpha; later
            // stages add their texture in the texture environment instead.
            if (textureStage_ == 0) {
                glEnableClientState(GL_COLOR_ARRAY);
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            } else {
                glDisableClientState(GL_COLOR_ARRAY);
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
            }
            break;
        case RenderStateValue::blendMultiplicative:
            // Stage 0 blends as ONE, ONE_MINUS_SRC_COLOR; later stages need the combine extension
            // and otherwise leave their environment unchanged.
            if (textureStage_ == 0) {
                glEnableClientState(GL_COLOR_ARRAY);
                glEnable(GL_BLEND);
                glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
            } else {
                glDisableClientState(GL_COLOR_ARRAY);
                if (GLEW_ARB_texture_env_combine) {
                    // Result of the stages before minus this stage's texture.
                    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_ARB);
                    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_SUBTRACT_ARB);
                    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
                    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
                    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_TEXTURE);
                    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
                    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_REPLACE);
                    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
                    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
                }
            }
            break;
        case RenderStateValue::blendAlpha:
            // The colour array is on for any stage, but only stage 0 blends with the framebuffer.
            glEnableClientState(GL_COLOR_ARRAY);
            if (textureStage_ == 0) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            break;
        case RenderStateValue::blendModulate:
            // At stage 0 this only turns the colour array off.
            glDisableClientState(GL_COLOR_ARRAY);
            if (textureStage_ != 0) {
                // This stage's texture times the result of the stages before.
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            }
            break;
        default:
            break;
        }
        break;
    case RenderStateType::textureMode:
        if (singleUnitElsewhere())
            break;
        // Every mode starts from repeat wrapping with coordinate arrays and no generation, so
        // nothing of the previous mode remains; wrap settings go to the texture bound right now.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        if (value == RenderStateValue::textureClamp) {
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        } else if (value == RenderStateValue::textureSphereMap) {
            // Sphere mapping generates both coordinates, so the coordinate array is turned off.
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
        }
        break;
    case RenderStateType::fillMode:
        // Any value but fillWireframe fills.
        glPolygonMode(GL_FRONT_AND_BACK, value == RenderStateValue::fillWireframe ? GL_LINE : GL_FILL);
        break;
    case RenderStateType::fogMode:
        if (value == RenderStateValue::fogOff) {
            glDisable(GL_FOG);
        } else if (value >= RenderStateValue::fogLinear && value <= RenderStateValue::fogExp2) {
            // Values fogLinear to fogExp2 pick linear, exp and exp2 in that order, so they must be
            // consecutive.
            static const GLint modes[] = {GL_LINEAR, GL_EXP, GL_EXP2};
            glEnable(GL_FOG);
            glFogi(GL_FOG_MODE, modes[value - RenderStateValue::fogLinear]);
        }
        break;
    default:
        break;
    }
}

int GlDevice::getRenderState(int type)
{
    // Returns the recorded value, not one read from OpenGL.
    return renderStates_.get(type);
}

void GlDevice::pushRenderStates()
{
    renderStates_.push();
}

void GlDevice::popRenderStates()
{
    renderStates_.pop();
}

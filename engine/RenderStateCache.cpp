/*
 * Keeps a stack of seven-entry state tables in frames_. Slots past depth_ are kept for reuse, so
 * pushes stop allocating once that depth has been reached. reset arms the cache by setting count_
 * and pushes the default table, sending all of it; a push before reset does nothing. set edits
 * only the top table, and pop sends what differs between the top two tables. applying_ is raised
 * around each batch of sends, and set records nothing while it is up.
 */
#include "RenderStateCache.h"

#include "Device.h"
#include "RenderState.h"

namespace {
// Frames and pending pairs reserved up front; deeper nesting still works,
// it only allocates once when first reached.
const size_t reservedFrames = 16;
const size_t reservedPending = 256;
}

const RenderStateCache::Table& RenderStateCache::defaultTable()
{
    static const Table table = {{
        {RenderStateType::depthTest, RenderStateValue::depthGreater},
        {RenderStateType::blendMode, RenderStateValue::blendOff},
        {RenderStateType::fillMode, RenderStateValue::fillSolid},
        {RenderStateType::cullMode, RenderStateValue::cullClockwise},
        {RenderStateType::textureMode, RenderStateValue::textureWrap},
        {RenderStateType::fogMode, RenderStateValue::fogOff},
        {RenderStateType::stencilTest, RenderStateValue::stencilOff},
    }};
    return table;
}

RenderStateCache::RenderStateCache(Device* device, bool tracksPending)
    : device_(device), tracksPending_(tracksPending), count_(0), depth_(0), applying_(false)
{
    frames_.reserve(reservedFrames);
    if (tracksPending_)
        pending_.reserve(reservedPending);
}

RenderStateCache::~RenderStateCache()
{
}

Device* RenderStateCache::target() const
{
    return device_ ? device_ : Device::instance();
}

void RenderStateCache::send(int type, int value)
{
    if (Device* device = target())
        device->setRenderState(type, value);
}

void RenderStateCache::reset()
{
    // count_ is zero until here, which is what makes push a no-op before the first reset.
    count_ = tableSize;
    push();
}

void RenderStateCache::push()
{
    if (count_ == 0)
        return;   // not reset yet: there is no table to copy
    // frames_ grows only when depth_ reaches a slot never used before; popped slots stay
    // allocated.
    if (static_cast<size_t>(depth_) == frames_.size())
        frames_.emplace_back();
    Table& table = frames_[depth_];
    // A nested push copies the table beneath it and sends nothing, because those states are
    // already current.
    if (depth_ > 0) {
        table = frames_[depth_ - 1];
        ++depth_;
        return;
    }
    // Only at depth 0 are the defaults copied in and all seven sent. applying_ is up during the
    // sends, so any set made meanwhile returns true and records nothing.
    table = defaultTable();
    ++depth_;
    applying_ = true;
    for (int i = 0; i < count_; ++i)
        send(table[i].type, table[i].value);
    applying_ = false;
}

void RenderStateCache::pop()
{
    // The bottom table is never popped, so the defaults, plus whatever was set on them, stay the
    // base.
    if (depth_ < 2)
        return;
    // For each state the top table changed, the lower table's value is sent back. For example,
    // blendMode set in the top frame but not below gets its lower value sent again.
    applyDifferences(frames_[depth_ - 2], frames_[depth_ - 1]);
    --depth_;
}

bool RenderStateCache::set(int type, int value)
{
    if (applying_)
        return true;
    if (depth_ == 0)
        return false;
    // Recorded before the table lookup, so a blend or texture set that repeats the current value
    // is still pending.
    if (tracksPending_ && (type == RenderStateType::blendMode || type == RenderStateType::textureMode))
        pending_.push_back(Entry{type, value});
    Table& table = frames_[depth_ - 1];
    for (int i = 0; i < count_; ++i) {
        // Only a change of value counts. A type absent from the table, or a value equal to the
        // current one, returns false and alters nothing.
        if (table[i].type == type && table[i].value != value) {
            table[i].value = value;
            return true;
        }
    }
    return false;
}

int RenderStateCache::get(int type) const
{
    if (depth_ == 0)
        return RenderStateValue::unset;
    const Table& table = frames_[depth_ - 1];
    for (int i = 0; i < count_; ++i)
        if (table[i].type == type)
            return table[i].value;
    return RenderStateValue::unset;
}

void RenderStateCache::applyDifferences(const Table& newTable, const Table& oldTable)
{
    applying_ = true;
    for (int i = 0; i < count_; ++i)
        if (newTable[i].value != oldTable[i].value)
            send(newTable[i].type, newTable[i].value);
    applying_ = false;
}

void RenderStateCache::applyCurrent()
{
    if (depth_ == 0)
        return;
    const Table& table = frames_[depth_ - 1];
    // Saved and restored rather than cleared, so this can run inside another batch of sends
    // without ending it.
    const bool wasApplying = applying_;
    applying_ = true;
    for (int i = 0; i < count_; ++i)
        send(table[i].type, table[i].value);
    applying_ = wasApplying;
}

void RenderStateCache::replayPending()
{
    bool wasApplying = applying_;
    applying_ = true;
    // Index loop: the list cannot grow while applying, but stay safe anyway.
    for (size_t i = 0; i < pending_.size(); ++i)
        send(pending_[i].type, pending_[i].value);
    applying_ = wasApplying;
    pending_.clear();
}

void RenderStateCache::clearPending()
{
    pending_.clear();
}

void RenderStateCache::truncatePending(std::size_t size)
{
    // Never grows the list; a size at or above the current length is ignored.
    if (size < pending_.size())
        pending_.resize(size);
}

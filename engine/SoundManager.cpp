/*
 * Holds one process-wide current SoundManager and routes the free load, play and stop functions to
 * it. Each of those returns null or does nothing when no manager is set or the input is null. A
 * handle made by newHandle points back at its manager until untie clears that link; forget does
 * nothing here.
 */
#include "SoundManager.h"

#include "DataFile.h"
#include "FileSystem.h"
#include "LoadProblem.h"
#include "SoundHandle.h"


namespace {
SoundManager* currentSoundManager = nullptr;
}

SoundManager::~SoundManager()
{
    // A current manager being destroyed clears the global, so instance() does not hand out this
    // destroyed manager.
    if (currentSoundManager == this)
        currentSoundManager = nullptr;
}

void SoundManager::setInstance(SoundManager* manager)
{
    currentSoundManager = manager;
}

SoundManager* SoundManager::instance()
{
    return currentSoundManager;
}

SoundHandle* SoundManager::newHandle()
{
    SoundHandle* handle = new SoundHandle();
    handle->manager_ = this;
    return handle;
}

void SoundManager::untie(SoundHandle* handle)
{
    if (handle)
        handle->manager_ = nullptr;
}

void SoundManager::forget(SoundHandle*)
{
}

SoundHandle* loadSound(const DataFile* file)
{
    SoundManager* manager = SoundManager::instance();
    if (!file || !manager)
        return nullptr;
    return manager->load(file);
}

SoundHandle* loadSoundFile(const std::string& path)
{
    // The DataFile is deleted right after loadSound, whether it succeeded or not, so load must
    // take what it needs from the file before returning.
    DataFile* file = openFile(path);
    if (!file) {
        LoadProblem::say("sound \"" + path + "\"", "not found");
        return nullptr;
    }
    SoundHandle* handle = loadSound(file);
    delete file;
    return handle;
}

void playSound(SoundHandle* handle)
{
    SoundManager* manager = SoundManager::instance();
    if (handle && manager)
        manager->play(handle);
}

void stopSound(SoundHandle* handle)
{
    SoundManager* manager = SoundManager::instance();
    if (handle && manager)
        manager->stop(handle);
}

// The handles of every platform object, from one table of kinds.
//
// A handle is a small value that fits the 32-bit slots of shared records on both builds: its
// top byte is the tag of the object's kind, its low 24 bits a serial. Every lookup names the
// kind it expects, so a handle of one kind passed where another is expected (a mutex as a
// menu, a process as a window) names nothing. Tags stay below 0x80: handles read as positive
// ints (file handles are also HFILEs) and never meet the predefined registry roots
// (0x80000000 …) or INVALID_HANDLE_VALUE.
//
// A new kind of object takes the next free tag of its library's block below, and its library
// keeps its objects in a HandleTable (or checks IsHandleOf where it keeps them otherwise).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "win32/base.h"

namespace plat {

enum class HandleKind : uint8_t {
    // KERNEL32
    Module = 0x01,
    Thread = 0x02,
    Process = 0x03, // a started program, and the handle of its first thread
    File = 0x04,
    Mutex = 0x05,
    Event = 0x06,
    FileSearch = 0x07, // FindFirstFileA
    Heap = 0x08,       // HeapCreate
    // ADVAPI32
    RegistryKey = 0x10, // opened keys; the predefined roots keep their own values
    // USER32
    Window = 0x20,
    Menu = 0x21,
    Hook = 0x22,
    Icon = 0x23, // icons and cursors alike
    // GDI32
    DeviceContext = 0x30,
    Bitmap = 0x31,
    Brush = 0x32,
    Pen = 0x33,
    Font = 0x34,
    Palette = 0x35,
    // DCIMAN32
    WindowWatch = 0x40,
    // The shell libraries (COMCTL32, SHELL32, OLE32, LZ32 …) take their tags from 0x50, the
    // DirectDraw runtime from 0x60.
    LzFile = 0x50, // a compressed file opened for reading (LZOpenFileA, LZInit)
    PropertySheetPage = 0x51, // COMCTL32's CreatePropertySheetPageA
    // The NT display engine (WIN32K) from 0x70.
    EngSurface = 0x70,    // bitmaps and device surfaces
    EngDriverObject = 0x71,
    EngSecuredRange = 0x72, // EngSecureMem
};

struct HandleKindName {
    HandleKind kind;
    const char* name;
};

// Every kind, for messages and for tests that go through all of them.
inline constexpr HandleKindName kHandleKinds[] = {
    {HandleKind::Module, "module"},
    {HandleKind::Thread, "thread"},
    {HandleKind::Process, "process"},
    {HandleKind::File, "file"},
    {HandleKind::Mutex, "mutex"},
    {HandleKind::Event, "event"},
    {HandleKind::FileSearch, "file search"},
    {HandleKind::Heap, "heap"},
    {HandleKind::RegistryKey, "registry key"},
    {HandleKind::Window, "window"},
    {HandleKind::Menu, "menu"},
    {HandleKind::Hook, "hook"},
    {HandleKind::Icon, "icon"},
    {HandleKind::DeviceContext, "device context"},
    {HandleKind::Bitmap, "bitmap"},
    {HandleKind::Brush, "brush"},
    {HandleKind::Pen, "pen"},
    {HandleKind::Font, "font"},
    {HandleKind::Palette, "palette"},
    {HandleKind::WindowWatch, "window watch"},
    {HandleKind::LzFile, "LZ file"},
    {HandleKind::PropertySheetPage, "property sheet page"},
    {HandleKind::EngSurface, "engine surface"},
    {HandleKind::EngDriverObject, "driver object"},
    {HandleKind::EngSecuredRange, "secured range"},
};

constexpr uint32_t kHandleTagShift = 24;
constexpr uint32_t kHandleSerialMask = 0x00FFFFFFu;
// Serials from here up name fixed objects (stock objects, the system's icons and cursors, the
// desktop window); HandleTable hands out the serials below.
constexpr uint32_t kFixedHandleSerials = 0x00F00000u;

constexpr HANDLE MakeHandle(HandleKind kind, uint32_t serial) {
    return (uint32_t)kind << kHandleTagShift | (serial & kHandleSerialMask);
}
constexpr HandleKind KindOf(HANDLE handle) { return (HandleKind)(handle >> kHandleTagShift); }
constexpr uint32_t SerialOf(HANDLE handle) { return handle & kHandleSerialMask; }
constexpr bool IsHandleOf(HANDLE handle, HandleKind kind) { return KindOf(handle) == kind && SerialOf(handle) != 0; }
// The fixed handle number `index` of a kind.
constexpr HANDLE FixedHandle(HandleKind kind, uint32_t index) { return MakeHandle(kind, kFixedHandleSerials + index); }

// The objects of one library by handle (under the library's own lock). Serials count up and
// wrap, skipping those in use, so a closed handle stays invalid until its serial comes round
// again; iteration goes in handle order, which for one kind is the order of creation.
template <class T>
class HandleTable {
public:
    using Map = std::map<HANDLE, T>;

    // A new handle of `kind` naming `object`; 0 when every serial is taken.
    HANDLE Add(HandleKind kind, T object) {
        for (uint32_t tries = 0; tries < kFixedHandleSerials; ++tries) {
            serial_ = serial_ + 1 < kFixedHandleSerials ? serial_ + 1 : 1;
            HANDLE h = MakeHandle(kind, serial_);
            if (objects_.count(h)) continue;
            objects_.emplace(h, std::move(object));
            return h;
        }
        return 0;
    }
    // Adds `object` under a handle chosen elsewhere (a fixed handle, a window handle reserved
    // machine-wide).
    T& Put(HANDLE handle, T object) { return objects_[handle] = std::move(object); }
    // The object of a live handle of `kind`; nullptr for any other handle.
    T* Find(HANDLE handle, HandleKind kind) {
        if (!IsHandleOf(handle, kind)) return nullptr;
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : &it->second;
    }
    const T* Find(HANDLE handle, HandleKind kind) const {
        return const_cast<HandleTable*>(this)->Find(handle, kind);
    }
    // Takes the object of a live handle of `kind` out of the table.
    std::optional<T> Take(HANDLE handle, HandleKind kind) {
        if (!IsHandleOf(handle, kind)) return std::nullopt;
        auto it = objects_.find(handle);
        if (it == objects_.end()) return std::nullopt;
        std::optional<T> object(std::move(it->second));
        objects_.erase(it);
        return object;
    }
    bool Remove(HANDLE handle, HandleKind kind) { return Take(handle, kind).has_value(); }
    typename Map::iterator Erase(typename Map::iterator it) { return objects_.erase(it); }
    void Clear() { objects_.clear(); }
    size_t Size() const { return objects_.size(); }
    typename Map::iterator begin() { return objects_.begin(); }
    typename Map::iterator end() { return objects_.end(); }
    typename Map::const_iterator begin() const { return objects_.begin(); }
    typename Map::const_iterator end() const { return objects_.end(); }

private:
    Map objects_;
    uint32_t serial_ = 0;
};

} // namespace plat

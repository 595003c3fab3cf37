/*
 * Builds command batches and turns each client request into one escape call to the server.
 * IcdBatch writes messages into a zeroed 32 KB buffer, moving a tail offset forward from 0x40, and
 * can hand a full batch to a callback before starting over. IcdClient calls an escape entry,
 * either given directly or bound from a loaded library, and routes every request through send,
 * which logs the request text and its result. Commands travel as an IcdCommandBlock through
 * OPENGL_CMD. Context records the client creates are kept in contexts_ until they are deleted or
 * the client is destroyed.
 */
#include "icdclient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "win32/gdi.h"
#include "win32/kernel.h"
#include "win32/registry.h"

namespace sim {

namespace {
std::string Hex(uintptr_t v) {
    char buf[32];
    snprintf(buf, sizeof buf, "0x%llX", (unsigned long long)v);
    return buf;
}

// The operands of each command that hold an address of the client's memory, by what they
// point to: the transcript names the record, for the address is the host's and changes from
// run to run (and no program of the 32-bit machine could hold a 64-bit one). Handles, indexes
// and sizes are shown as they are.
struct AddressOperands {
    uint32_t code;
    const char* names[3]; // operands 1 to 3; null: not an address
};
constexpr AddressOperands kAddressOperands[] = {
    {ICDCMD_SETCONTEXT, {nullptr, "context record", nullptr}},
    {ICDCMD_ATTENTION, {"batch", nullptr, nullptr}},
    {ICDCMD_CREATECONTEXT, {nullptr, "context record", nullptr}},
    {ICDCMD_DELETECONTEXT, {"context record", nullptr, nullptr}},
    {ICDCMD_RELEASECONTEXT, {"context record", nullptr, nullptr}},
    {ICDCMD_DESCRIBEPIXELFORMAT, {nullptr, nullptr, "pixel format descriptor"}},
};

// Operand `slot` (0 to 2) of command `code` as the transcript shows it; a null address is
// shown as the number it is.
std::string Operand(uint32_t code, int slot, uintptr_t value) {
    // Only a matching code, a named slot and a non-null value give a record name. For example,
    // ATTENTION operand 1 at any host address shows as "[batch]", but a null batch shows as "0x0".
    for (const AddressOperands& c : kAddressOperands)
        if (c.code == code && c.names[slot] && value) return std::string("[") + c.names[slot] + "]";
    return Hex(value);
}
} // namespace

// ---- IcdBatch ---------------------------------------------------------------------------
IcdBatch::IcdBatch() : buffer_(ICD_BATCH_BYTES, 0) { reset(); }

void IcdBatch::reset() {
    std::fill(buffer_.begin(), buffer_.end(), 0);
    tail_ = 0x40; // messages start after the header, on an 8-byte boundary
    // reserve compares the tail with this offset to tell whether the batch holds any message yet.
    header()->firstMessage = tail_;
}

uint8_t* IcdBatch::reserve(uint32_t size) {
    // Rounds up to 8 bytes, so 13 becomes 16.
    size = (size + 7) & ~7u;
    // The extra 8 bytes keep room for the end code that end() writes at the tail.
    const bool fits = tail_ + size + 8 <= buffer_.size();
    // A flush happens only when a message has been written past the header. An empty batch that
    // still lacks room falls through to the abort below.
    if (!fits && send_ && tail_ > header()->firstMessage) {
        // The batch is ended before the callback sees it and reset only after the callback
        // returns, so the sent bytes stay intact for the whole send.
        end();
        send_(*this);
        ++sent_;
        reset();
    }
    // This is checked again after a possible flush, because a message larger than an empty batch
    // can never fit.
    if (tail_ + size + 8 > buffer_.size()) {
        fprintf(stderr, "IcdBatch: batch full\n");
        abort();
    }
    uint8_t* p = buffer_.data() + tail_;
    // The record is zeroed so that fields the caller leaves unset read as 0.
    memset(p, 0, size);
    tail_ += size;
    return p;
}

void IcdBatch::addWord(uint32_t code, uint32_t value) { add<MsgOneWord>(code).value = value; }

void IcdBatch::addPrimitive(uint32_t code, uint32_t groupCount, const void* groups, uint32_t length) {
    // Reserves the fixed fields plus the group bytes, rounded up to 8. For example, length 10
    // gives (10 + 27) & ~7 = 32 bytes.
    uint8_t* p = reserve((length + 27) & ~7u);
    auto* m = reinterpret_cast<MsgPrimitive*>(p);
    m->code = code;
    m->groupCount = groupCount;
    m->length = length;
    if (length) memcpy(p + ICD_PRIMITIVE_GROUPS_OFFSET, groups, length);
}

void IcdBatch::addDeleteTextures(const std::vector<uint32_t>& names) {
    // The length counts only the names' bytes. For example, 3 names give 12, and 39 & ~7 = 32
    // bytes are reserved.
    int16_t length = (int16_t)(names.size() * 4);
    uint8_t* p = reserve((length + 27) & ~7u);
    auto* m = reinterpret_cast<MsgDeleteTextures*>(p);
    m->code = MSG_DeleteTextures;
    m->length = length;
    m->n = (int32_t)names.size();
    if (!names.empty()) memcpy(p + offsetof(MsgDeleteTextures, names), names.data(), names.size() * 4);
}

void IcdBatch::addTextureNames(uint32_t code, const std::vector<uint32_t>& names, const std::vector<float>& priorities) {
    // The length of these messages counts from offset 0x0C, so that the next message
    // lies at (length + 19) & ~7 past the code.
    int16_t length = (int16_t)(8 + names.size() * 4 + priorities.size() * 4);
    // For example, 2 names and 2 priorities give length 8 + 8 + 8 = 24, so 43 & ~7 = 40 bytes are
    // reserved.
    uint8_t* p = reserve((length + 19) & ~7u);
    auto* m = reinterpret_cast<MsgTextureNames*>(p);
    m->code = code;
    m->length = length;
    m->n = (int32_t)names.size();
    uint8_t* q = p + offsetof(MsgTextureNames, names);
    if (!names.empty()) memcpy(q, names.data(), names.size() * 4);
    if (!priorities.empty()) memcpy(q + names.size() * 4, priorities.data(), priorities.size() * 4);
}

void IcdBatch::addPixelMap(uint32_t code, uint32_t map, int32_t mapSize, const void* values, uint32_t valuesBytes) {
    // The length field holds the whole record size.
    uint32_t length = IcdMsgSize<MsgPixelMap>();
    auto& m = add<MsgPixelMap>(code);
    m.map = map;
    m.mapSize = mapSize;
    m.length = length;
    m.size = valuesBytes;
    // Only the address goes into the batch, so the values must stay alive until the batch has been
    // sent.
    m.values = reinterpret_cast<uintptr_t>(values);
}

uint8_t* IcdBatch::addRaw(const void* bytes, uint32_t size) {
    uint8_t* p = reserve(size);
    // Only `size` bytes are copied. Any padding up to the rounded size stays zero from reserve.
    memcpy(p, bytes, size);
    return p;
}

void IcdBatch::end() {
    // The end code sits at the tail; the tail does not move, so messages added later
    // overwrite it.
    memset(buffer_.data() + tail_, 0, 8);
}

void SetServerOption(const char* name, uint32_t value) {
    HKEY key = 0;
    // The key is created if it is absent, then the value is written as a DWORD.
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\ICD\\Cascade4\\Options", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

// ---- IcdClient ----------------------------------------------------------------------------
IcdClient::IcdClient(IcdEscapeProc escape) : escape_(escape) {}

IcdClient::IcdClient(const char* libraryPath) {
    module_ = LoadLibraryA(libraryPath);
    // The transcript result is 1 when the library loaded and 0 when it did not.
    transcript_.push_back({std::string("LoadLibrary ") + libraryPath + " (module " + Hex(module_) + ")", module_ != 0});
    // If the load fails, escape_ stays null, so every later call returns 0 without reaching a
    // server.
    if (module_) escape_ = reinterpret_cast<IcdEscapeProc>(GetProcAddress(module_, "ClientGLDrvEscape"));
}

IcdClient::~IcdClient() {
    // The records came from calloc in createContext, and they are freed before the server library
    // goes away.
    for (IcdContext* gc : contexts_) free(gc);
    unload();
}

void IcdClient::unload() {
    if (module_) {
        BOOL ok = FreeLibrary(module_);
        transcript_.push_back({"FreeLibrary", ok});
        module_ = 0;
        // With the entry cleared, later calls still appear in the transcript but return 0.
        escape_ = nullptr;
    }
}

int32_t IcdClient::send(const std::string& what, int32_t escape, int32_t inputSize, const void* input,
                        int32_t outputSize, void* output) {
    // With no entry bound, the result is 0 and the call is still logged.
    int32_t result = escape_ ? escape_(0, escape, inputSize, input, outputSize, output) : 0;
    transcript_.push_back({what, result});
    return result;
}

int32_t IcdClient::escape(int32_t code, int32_t inputSize, const void* input, int32_t outputSize, void* output) {
    return send("escape " + Hex((uint32_t)code) + " (" + std::to_string(inputSize) + " bytes in, " +
                    std::to_string(outputSize) + " out)",
                code, inputSize, input, outputSize, output);
}

int32_t IcdClient::queryEscSupport(uint32_t escape) {
    return send("QUERYESCSUPPORT " + Hex(escape), QUERYESCSUPPORT, sizeof escape, &escape, 0, nullptr);
}

int32_t IcdClient::getInfo(uint32_t inputWord, IcdGetInfoReply* reply) {
    // When reply is null, the output size sent is 0.
    return send("OPENGL_GETINFO " + Hex(inputWord), OPENGL_GETINFO, sizeof inputWord, &inputWord,
                reply ? (int32_t)sizeof *reply : 0, reply);
}

int32_t IcdClient::command(uint32_t code, uintptr_t op1, uintptr_t op2, uintptr_t op3, uintptr_t surfaceRecord,
                           uintptr_t* output) {
    IcdCommandBlock block{};
    block.command = code;
    block.surfaceRecord = surfaceRecord;
    block.operand1 = op1;
    block.operand2 = op2;
    block.operand3 = op3;
    // The output word starts at the caller's value, so the server can read it, and it is copied
    // back once the call returns.
    uintptr_t out = output ? *output : 0;
    // Operand replaces client addresses with record names, so the transcript text is the same from
    // run to run.
    int32_t result = send("OPENGL_CMD " + std::to_string(code) + " (" + Operand(code, 0, op1) + ", " +
                              Operand(code, 1, op2) + ", " + Operand(code, 2, op3) + ")",
                          OPENGL_CMD, sizeof block, &block, sizeof out, &out);
    if (output) *output = out;
    return result;
}

int32_t IcdClient::describePixelFormat(int32_t index, uint32_t size, void* descriptor) {
    return command(ICDCMD_DESCRIBEPIXELFORMAT, (uintptr_t)index, size, reinterpret_cast<uintptr_t>(descriptor));
}

int32_t IcdClient::setPixelFormat(HWND window, int32_t index, const void* surfaceInfo) {
    // The single surface record belongs to the client and is reused across calls. Each call
    // overwrites its surfaceInfo before passing the record's address.
    surfaceRecord_.surfaceInfo = reinterpret_cast<uintptr_t>(surfaceInfo);
    return command(ICDCMD_SETPIXELFORMAT, window, (uintptr_t)index, 0, reinterpret_cast<uintptr_t>(&surfaceRecord_));
}

IcdContext* IcdClient::createContext(int32_t pixelFormat) {
    // The record starts zeroed, and the server fills in its own part.
    auto* gc = static_cast<IcdContext*>(calloc(1, sizeof(IcdContext)));
    uintptr_t out = 0;
    command(ICDCMD_CREATECONTEXT, 0, reinterpret_cast<uintptr_t>(gc), (uintptr_t)pixelFormat, 0, &out);
    // A zero output word means the server refused. The record is then freed and never tracked.
    if (!out) {
        free(gc);
        return nullptr;
    }
    contexts_.push_back(gc);
    return gc;
}

int32_t IcdClient::makeCurrent(HDC dc, IcdContext* gc, HWND window) {
    return command(ICDCMD_SETCONTEXT, dc, reinterpret_cast<uintptr_t>(gc), window);
}

int32_t IcdClient::attention(HWND window, IcdBatch& batch) {
    // The end code goes at the tail first, so the server stops after the last message written.
    batch.end();
    return command(ICDCMD_ATTENTION, reinterpret_cast<uintptr_t>(batch.header()), window);
}

void IcdClient::sendWhenFull(HWND window, IcdBatch& batch) {
    // Each flushed part whose attention result is not 1 adds to refused_. The callback captures
    // this client, so the client must outlive the batch's use of it.
    batch.whenFull([this, window](IcdBatch& full) { refused_ += attention(window, full) != 1; });
}

int32_t IcdClient::swapBuffers(HWND window) { return command(ICDCMD_SWAPBUFFERS, window); }

int32_t IcdClient::releaseContext(IcdContext* gc) {
    return command(ICDCMD_RELEASECONTEXT, reinterpret_cast<uintptr_t>(gc));
}

int32_t IcdClient::deleteContext(IcdContext* gc) {
    // The delete command is sent before the record is freed. Only records this client created are
    // freed; any other pointer is passed to the server and left alone.
    int32_t result = command(ICDCMD_DELETECONTEXT, reinterpret_cast<uintptr_t>(gc));
    auto it = std::find(contexts_.begin(), contexts_.end(), gc);
    if (it != contexts_.end()) {
        contexts_.erase(it);
        free(gc);
    }
    return result;
}

} // namespace sim

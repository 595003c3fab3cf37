// The ICD client model: plays the client side of the server's escape interface, the way
// the platform's OpenGL runtime would. It lays out command blocks, context records and
// command batches in its own memory and keeps a transcript of every escape it sends.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "icd/icd_batch.h"
#include "icd/icd_command.h"
#include "icd/icd_context.h"
#include "win32/base.h"

namespace sim {

typedef int32_t(WINAPI* IcdEscapeProc)(HDC, int32_t, int32_t, const void*, int32_t, void*);

// A command batch: the header, then the messages, then an end code, in the client's
// 32 KB batch memory (its own allocation, so that a read past its end is caught).
class IcdBatch {
public:
    IcdBatch();

    IcdBatchHeader* header() { return reinterpret_cast<IcdBatchHeader*>(buffer_.data()); }
    uint8_t* data() { return buffer_.data(); }
    // Byte offset of the next message from the header.
    uint32_t tail() const { return tail_; }

    // Appends a zeroed message record with its code; fill in the rest through the reference.
    template <typename T>
    T& add(uint32_t code) {
        uint8_t* p = reserve(IcdMsgSize<T>());
        *reinterpret_cast<uint32_t*>(p) = code;
        return *reinterpret_cast<T*>(p);
    }
    // One-word messages (Clear, Enable, DepthFunc …).
    void addWord(uint32_t code, uint32_t value);
    // A primitive message (V1): groupCount and the vertex groups' bytes.
    void addPrimitive(uint32_t code, uint32_t groupCount, const void* groups, uint32_t length);
    // DeleteTextures (V2) and GenTextures / PrioritizeTextures (V3).
    void addDeleteTextures(const std::vector<uint32_t>& names);
    void addTextureNames(uint32_t code, const std::vector<uint32_t>& names, const std::vector<float>& priorities = {});
    // PixelMap messages (V4); the values stay in the caller's memory.
    void addPixelMap(uint32_t code, uint32_t map, int32_t mapSize, const void* values, uint32_t valuesBytes);
    // Raw bytes (for malformed messages); `size` is rounded up to 8.
    uint8_t* addRaw(const void* bytes, uint32_t size);
    // The end code; further messages may follow it and are never run.
    void end();
    // Starts over with an empty batch.
    void reset();
    // What the client does when a message does not fit: `send` gets the batch, ended, to
    // send, and the batch starts over empty. Without it a full batch is the caller's fault
    // and aborts. `sent()` counts the batches sent so.
    void whenFull(std::function<void(IcdBatch&)> send) { send_ = std::move(send); }
    uint32_t sent() const { return sent_; }

private:
    uint8_t* reserve(uint32_t size);
    std::vector<uint8_t> buffer_;
    uint32_t tail_;
    std::function<void(IcdBatch&)> send_;
    uint32_t sent_ = 0;
};

// One line of the transcript.
struct IcdTranscriptLine {
    std::string text;
    int32_t result;
};

// Writes one of the options the server reads from the registry at every drawable resize
// (HWAccel, HWDlp, HWOptions).
void SetServerOption(const char* name, uint32_t value);

class IcdClient {
public:
    // Uses an escape entry directly (white-box tests) ...
    explicit IcdClient(IcdEscapeProc escape);
    // ... or loads the server library by path (LoadLibraryA) and binds ClientGLDrvEscape.
    explicit IcdClient(const char* libraryPath);
    ~IcdClient();
    IcdClient(const IcdClient&) = delete;
    IcdClient& operator=(const IcdClient&) = delete;

    bool loaded() const { return escape_ != nullptr; }
    HMODULE module() const { return module_; }
    // Frees the library now (process detach); later calls fail.
    void unload();

    // Any escape with the buffers given, as they are.
    int32_t escape(int32_t code, int32_t inputSize, const void* input, int32_t outputSize, void* output);

    int32_t queryEscSupport(uint32_t escape);
    int32_t getInfo(uint32_t inputWord, IcdGetInfoReply* reply);
    // A raw OPENGL_CMD; output receives the command's output word.
    int32_t command(uint32_t code, uintptr_t op1 = 0, uintptr_t op2 = 0, uintptr_t op3 = 0,
                    uintptr_t surfaceRecord = 0, uintptr_t* output = nullptr);

    int32_t describePixelFormat(int32_t index, uint32_t size, void* descriptor);
    int32_t setPixelFormat(HWND window, int32_t index, const void* surfaceInfo);
    // Allocates a zeroed context record and asks the server to create its part.
    IcdContext* createContext(int32_t pixelFormat);
    int32_t makeCurrent(HDC dc, IcdContext* gc, HWND window);
    int32_t attention(HWND window, IcdBatch& batch);
    // Sends the batch to the window whenever it fills, as the client's runtime does, so a
    // scene of any size can be recorded into it; the last part still needs attention().
    // A part the server refuses is counted in refused().
    void sendWhenFull(HWND window, IcdBatch& batch);
    uint32_t refused() const { return refused_; }
    int32_t swapBuffers(HWND window);
    int32_t releaseContext(IcdContext* gc);
    // Deletes the server part and frees the record.
    int32_t deleteContext(IcdContext* gc);

    const std::vector<IcdTranscriptLine>& transcript() const { return transcript_; }

private:
    int32_t send(const std::string& what, int32_t escape, int32_t inputSize, const void* input, int32_t outputSize,
                 void* output);

    IcdEscapeProc escape_ = nullptr;
    HMODULE module_ = 0;
    IcdSurfaceRecord surfaceRecord_{};
    std::vector<IcdContext*> contexts_;
    std::vector<IcdTranscriptLine> transcript_;
    uint32_t refused_ = 0;
};

} // namespace sim

// The gamma record: defaults, the three ramp shapes, inversion, and gamma files.
#include "gamma.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "win32/kernel_files.h"

namespace {

constexpr unsigned kRed = 1, kGreen = 2, kBlue = 4;

// The channels of each setting, 101..107.
constexpr unsigned kChannels[7] = {kRed, kGreen, kBlue, kGreen | kBlue, kRed | kBlue, kRed | kGreen,
                                   kRed | kGreen | kBlue};

bool KnownSetting(int setting) { return setting >= GAMMA_RED && setting <= GAMMA_CONTRAST; }

void Put(GammaEntry& e, unsigned channels, BYTE v) {
    if (channels & kRed) e.red = v;
    if (channels & kGreen) e.green = v;
    if (channels & kBlue) e.blue = v;
}

bool Exists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The existing file's bytes (empty when there is none).
std::vector<BYTE> ReadWhole(LPCSTR path) {
    std::vector<BYTE> bytes;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (f == INVALID_HANDLE_VALUE) return bytes;
    DWORD size = GetFileSize(f, nullptr);
    if (size != INVALID_FILE_SIZE) {
        bytes.resize(size);
        DWORD got = 0;
        if (!ReadFile(f, bytes.data(), size, &got, nullptr)) got = 0;
        bytes.resize(got);
    }
    CloseHandle(f);
    return bytes;
}

// A new empty file of a name no other file in the folder of `path` has, into temp[MAX_PATH]:
// the replace then stays within one folder and never takes a file of the user's.
bool TemporaryBeside(LPCSTR path, char* temp) {
    const char* end = path + strlen(path);
    while (end > path && end[-1] != '\\' && end[-1] != ':') --end;
    char folder[MAX_PATH];
    const size_t n = (size_t)(end - path);
    if (n + 2 > sizeof folder) return false;
    memcpy(folder, path, n);
    folder[n] = 0;
    if (n == 0 || folder[n - 1] == ':') strcat(folder, "."); // the current folder (of that drive)
    return GetTempFileNameA(folder, "GMA", 0, temp) != 0;
}

} // namespace

unsigned GammaChannels(int setting) { return KnownSetting(setting) ? kChannels[setting - GAMMA_RED] : 0; }

uint16_t& GammaPercent(GammaTable& t, int setting) { return t.percent[setting - GAMMA_RED]; }

void MakeIdentityRamp(GammaTable* t) {
    for (int k = 0; k < GAMMA_ENTRIES; ++k) {
        GammaEntry& e = t->ramp[t->invert == 1 ? 255 - k : k];
        e.red = e.green = e.blue = (BYTE)k;
    }
}

void SetDefaultGamma(GammaTable* t) {
    t->magic = GAMMA_MAGIC;
    t->count = GAMMA_ENTRIES;
    t->invert = 0;
    for (uint16_t& p : t->percent) p = 100;
    t->payloadZero = 0;
    t->payloadCount = GAMMA_ENTRIES;
    MakeIdentityRamp(t);
}

BYTE GammaCurveValue(int level, int percent) {
    // The top of the ramp is exact: 255^x / 255^x rounds below 1 at some percents.
    if (level >= 255) return 255;
    const double x = percent * 0.01;
    const double v = 255.0 * std::pow((double)level, x) / std::pow(255.0, x);
    return (BYTE)(int)v;
}

void ApplyGammaCurve(GammaTable* t, int setting) {
    const unsigned channels = GammaChannels(setting);
    if (!channels) return;
    const int p = GammaPercent(*t, setting);
    for (int i = 0; i < GAMMA_ENTRIES; ++i) Put(t->ramp[t->invert == 1 ? 255 - i : i], channels, GammaCurveValue(i, p));
}

void MakeLinearRamp(GammaTable* t, int setting, int last, int first) {
    const unsigned channels = GammaChannels(setting);
    for (int e = 0; e < GAMMA_ENTRIES && channels; ++e)
        Put(t->ramp[t->invert == 1 ? 255 - e : e], channels, (BYTE)(first - e * (first - last) / 255));
}

void InvertGammaTable(GammaTable* t) {
    t->invert = t->invert ? 0 : 1;
    for (int k = 0; k < 128; ++k) {
        GammaEntry& a = t->ramp[k];
        GammaEntry& b = t->ramp[255 - k];
        std::swap(a.red, b.red);
        std::swap(a.green, b.green);
        std::swap(a.blue, b.blue);
    }
}

bool SetGammaPercent(GammaTable* t, int setting, int v) {
    if (!KnownSetting(setting) || v < GAMMA_PERCENT_MIN) return false;
    uint16_t* p = t->percent;
    enum { R, G, B, C, M, Y, K };
    GammaPercent(*t, setting) = (uint16_t)v;
    if (setting <= GAMMA_BLUE) {
        p[C] = (uint16_t)((p[G] + p[B]) / 2);
        p[M] = (uint16_t)((p[B] + p[R]) / 2);
        p[Y] = (uint16_t)((p[G] + p[R]) / 2);
    } else if (setting <= GAMMA_YELLOW) {
        p[B] = (uint16_t)((p[M] + p[C]) / 2);
        p[R] = (uint16_t)((p[M] + p[Y]) / 2);
        p[G] = (uint16_t)((p[Y] + p[C]) / 2);
    } else {
        for (uint16_t& q : t->percent) q = (uint16_t)v;
        return true;
    }
    p[K] = (uint16_t)((p[R] + p[G] + p[B]) / 3);
    return true;
}

BOOL AddGammaExtension(LPSTR path, LPCSTR extension, int size) {
    const size_t n = strlen(path);
    size_t i = n;
    while (i > 0 && path[i - 1] != '.' && path[i - 1] != ':' && path[i - 1] != '\\') --i;
    if (i > 0 && path[i - 1] == '.') return TRUE;
    if (n + 1 + strlen(extension) + 1 > (size_t)size) return FALSE;
    path[n] = '.';
    strcpy(path + n + 1, extension);
    return TRUE;
}

BOOL ReadGammaFile(void* buffer, LPCSTR path) {
    if (!Exists(path)) return 0;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (f == INVALID_HANDLE_VALUE) return 0;
    DWORD got = 0;
    BOOL ok = ReadFile(f, buffer, GAMMA_FILE_BYTES, &got, nullptr);
    CloseHandle(f);
    uint16_t magic = 0;
    memcpy(&magic, buffer, sizeof magic);
    if (!ok || got != GAMMA_FILE_BYTES || magic != GAMMA_MAGIC) return 0;
    // A damaged file's percents are brought within what the sliders can set: far above it
    // the power curve is inf / inf.
    GammaTable* t = static_cast<GammaTable*>(buffer);
    for (int setting = GAMMA_RED; setting <= GAMMA_CONTRAST; ++setting) {
        uint16_t& p = GammaPercent(*t, setting);
        p = std::clamp<uint16_t>(p, GAMMA_PERCENT_MIN, GAMMA_PERCENT_MAX);
    }
    return 1;
}

// The whole new file goes to a temporary file of the same folder first and replaces the old
// one only once every byte was written, so a full disk leaves the old file and no torn one.
// Bytes of an existing longer file beyond the record are kept, as an in-place save would
// keep them.
BOOL WriteGammaFile(LPCSTR path, const GammaTable* t) {
    char temp[MAX_PATH];
    if (!TemporaryBeside(path, temp)) return 0;
    std::vector<BYTE> bytes = ReadWhole(path);
    if (bytes.size() < GAMMA_FILE_BYTES) bytes.resize(GAMMA_FILE_BYTES);
    memcpy(bytes.data(), t, GAMMA_FILE_BYTES);
    HANDLE f = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (f == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    BOOL ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
    ok = CloseHandle(f) && ok;
    if (ok) ok = MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok) DeleteFileA(temp);
    return ok ? 1 : 0;
}

# Shared by scripts/test and scripts/run.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

stage_start() { stage_name=$1; stage_t0=$(date +%s); echo "==> $stage_name"; }
stage_end() { echo "==> $stage_name: $(( $(date +%s) - stage_t0 ))s"; }

# Installs the Debian packages the builds need when any is missing.
ensure_packages() {
  local need=()
  command -v cmake >/dev/null || need+=(cmake)
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v g++ >/dev/null || need+=(g++)
  [ -d /usr/lib/gcc/x86_64-linux-gnu/12/32 ] || need+=(g++-multilib)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  command -v qemu-i386-static >/dev/null || need+=(qemu-user-static)
  command -v ld.lld >/dev/null || need+=(lld)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  [ -f /usr/include/libpng16/png.h ] || need+=(libpng-dev)
  [ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
  [ -f /usr/lib32/libz.so ] || need+=(lib32z1-dev)
  # The bitmap fonts GDI draws text with, read at run time.
  [ -f /usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz ] || need+=(xfonts-base)
  if [ ${#need[@]} -gt 0 ]; then
    echo "installing: ${need[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
  fi
}

configure_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$top/build/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$top/build/$dir" -j "$jobs"
}

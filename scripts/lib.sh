# Shared by scripts/test and scripts/run.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# CPU seconds of the commands this shell has waited for, from `times`, into cpu_user and
# cpu_system (run in this shell itself: a subshell counts only its own children).
cpu_file=$(mktemp)
trap 'rm -f "$cpu_file"' EXIT
read_cpu() {
  times > "$cpu_file"
  read -r cpu_user cpu_system < <(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, "m"); printf "%.1f ", t[1] * 60 + t[2] } print "" }' "$cpu_file")
}

stage_start() { stage_name=$1; stage_t0=$(date +%s); read_cpu; stage_u0=$cpu_user; stage_s0=$cpu_system; echo "==> $stage_name"; }
stage_end() {
  read_cpu
  echo "==> $stage_name: $(( $(date +%s) - stage_t0 ))s (cpu: $(awk -v u="$cpu_user" -v s="$cpu_system" -v u0="$stage_u0" -v s0="$stage_s0" 'BEGIN { printf "%.0fs user, %.0fs system", u - u0, s - s0 }'))"
}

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

# The compilers' memory in huge pages (see scripts/hugepages.c), with glibc's malloc doing
# the same for its own arenas. Built once a tree; a machine where it does not build simply
# compiles without it.
build_env=()
prepare_build_env() {
  local so="$top/build/tools/libhugepages.so"
  if [ ! -f "$so" ] || [ "$top/scripts/hugepages.c" -nt "$so" ]; then
    mkdir -p "$top/build/tools"
    cc -O2 -shared -fPIC -o "$so" "$top/scripts/hugepages.c" -ldl 2>/dev/null || rm -f "$so"
  fi
  build_env=(GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
  [ -f "$so" ] && build_env+=(LD_PRELOAD="$so")
}

configure_build() { # dir, extra cmake args...
  local dir=$1; shift
  [ ${#build_env[@]} -gt 0 ] || prepare_build_env
  cmake -S "$top" -B "$top/build/$dir" -G Ninja "$@" >/dev/null
  env "${build_env[@]}" cmake --build "$top/build/$dir" -j "$jobs"
}

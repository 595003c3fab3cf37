# Shared by scripts/test and scripts/run.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# CPU ticks of the commands this shell has waited for, user and system, into cpu_user and
# cpu_system: fields 16 and 17 of the kernel's record of this shell (/proc/PID/stat).
hz=$(getconf CLK_TCK)
read_cpu() {
  local stat fields
  read -r stat < "/proc/$$/stat"
  read -r -a fields <<< "${stat##*) }" # from the field after the command name: field 3
  cpu_user=${fields[13]} cpu_system=${fields[14]}
}

# "==> name: Ns (cpu: Us user, Ss system)" since a start: seconds, user ticks, system ticks.
report_since() { # name t0 user0 system0
  read_cpu
  echo "==> $1: $(( $(date +%s) - $2 ))s (cpu: $(( (cpu_user - $3) / hz ))s user, $(( (cpu_system - $4) / hz ))s system)"
}

stage_start() { stage_name=$1; stage_t0=$(date +%s); read_cpu; stage_u0=$cpu_user; stage_s0=$cpu_system; echo "==> $stage_name"; }
stage_end() { report_since "$stage_name" "$stage_t0" "$stage_u0" "$stage_s0"; }

# Installs the Debian packages the builds need when any is missing.
ensure_packages() {
  local need=()
  command -v cmake >/dev/null || need+=(cmake)
  command -v ninja >/dev/null || need+=(ninja-build)
  command -v g++ >/dev/null || need+=(g++)
  command -v clang++ >/dev/null || need+=(clang)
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
build_tree() { # cmake --build arguments...
  local so="$top/build/tools/libhugepages.so" env=(GLIBC_TUNABLES=glibc.malloc.hugetlb=1)
  if [ ! -f "$so" ] || [ "$top/scripts/hugepages.c" -nt "$so" ]; then
    mkdir -p "$top/build/tools"
    cc -O2 -shared -fPIC -o "$so" "$top/scripts/hugepages.c" -ldl 2>/dev/null || rm -f "$so"
  fi
  [ -f "$so" ] && env+=(LD_PRELOAD="$so")
  env "${env[@]}" cmake --build "$@"
}

configure_build() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$top/build/$dir" -G Ninja "$@" >/dev/null
  build_tree "$top/build/$dir" -j "$jobs"
}

#!/bin/sh
# Builds, for WebAssembly with emscripten, static libraries and headers of zlib, libpng 1.6,
# libmad, pixman, libsoxr and SDL2, from Debian 12's source packages, into OUT/deps
# (include/, lib/, lib/pkgconfig/). The sources are kept in OUT/deps-src, the builds in
# OUT/deps-build; a library already built with the same options is skipped.
#
# Usage: scripts/web-deps.sh [OUT]      (OUT defaults to build-web; JOBS defaults to 2)
#
# Then compile with  -I OUT/deps/include -I OUT/deps/include/SDL2 -I OUT/deps/include/pixman-1
# and link with      -L OUT/deps/lib -lSDL2 -lpng16 -lz -lmad -lpixman-1 -lsoxr
#                    '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=$autoResumeAudioContext,$dynCall'
# (SDL's WebAudio code calls those two from JavaScript; emscripten only adds them by itself for
# its own SDL2 port.) The same -I and -l flags come from
#   PKG_CONFIG_LIBDIR=OUT/deps/lib/pkgconfig pkg-config --cflags --libs --static \
#     sdl2 libpng16 zlib mad pixman-1 soxr
# The first run needs root, to add deb-src entries for bookworm and the packages below; without
# root it prints the commands to run.
set -eu

die() { echo "web-deps: error: $*" >&2; exit 1; }

# Builds from another make (make web) get none of its flags or jobserver.
unset MAKEFLAGS MFLAGS MAKELEVEL

OUT=${1:-build-web}
JOBS=${JOBS:-2}
case "$JOBS" in '' | *[!0-9]* | 0) die "JOBS must be a positive number, not '$JOBS'" ;; esac
PKGS="emscripten cmake ninja-build make patch dpkg-dev autotools-dev bzip2 xz-utils"
SRC_PKGS="zlib libpng1.6 libmad pixman libsoxr libsdl2"
SOURCES_FILE=/etc/apt/sources.list.d/quenora-src.sources

# --- What this needs from the system: the packages above and deb-src entries for bookworm.

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
have_deb_src() { apt-cache showsrc zlib 2>/dev/null | grep -q '^Package: zlib$'; }
need_src=""
have_deb_src || need_src=1

write_sources() {
  cat <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
}

if [ -n "$missing$need_src" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    [ -n "$missing" ] && echo "Missing packages:$missing"
    [ -n "$need_src" ] && echo "No deb-src entries for bookworm: apt-get source cannot fetch the sources."
    echo "As root, run scripts/web-deps.sh once, or run:"
    if [ -n "$need_src" ]; then
      echo "sudo tee $SOURCES_FILE >/dev/null <<'EOF'"
      write_sources
      echo "EOF"
    fi
    echo "sudo apt-get update${missing:+ && sudo apt-get install -y --no-install-recommends$missing}"
    exit 1
  fi
  if [ -n "$need_src" ]; then
    echo "Adding deb-src entries: $SOURCES_FILE"
    write_sources > "$SOURCES_FILE"
  fi
  apt-get update -qq
  if [ -n "$missing" ]; then
    echo "Installing:$missing"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
  fi
  have_deb_src || die "apt-get still finds no source package zlib; check $SOURCES_FILE"
fi

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
case "$OUT" in *[[:space:]]*) die "the output folder's path must not contain spaces: $OUT" ;; esac
PREFIX=$OUT/deps
SRC=$OUT/deps-src
WORK=$OUT/deps-build
mkdir -p "$PREFIX/include" "$PREFIX/lib/pkgconfig" "$SRC" "$WORK"

# emcc needs acorn and the other node modules Debian keeps there.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
# Debian's emscripten runs on Debian's python3; a python3 found first in PATH (a pyenv shim
# here) can cost half a second per emcc call, and configure scripts make hundreds of them.
if [ -z "${EMSDK_PYTHON:-}" ] && [ -x /usr/bin/python3 ]; then
  EMSDK_PYTHON=/usr/bin/python3
  export EMSDK_PYTHON
fi
command -v emcc >/dev/null || die "emcc not found (package emscripten)"

# --- Sources: Debian's source packages, unpacked with their patches applied.

# fetch PKG: unpacks Debian's source package PKG into $SRC/PKG.
fetch() {
  pkg=$1
  dir=$SRC/$pkg
  [ -f "$dir/.unpacked" ] && return 0
  dl=$SRC/download/$pkg
  rm -rf "$dl" "$dir"
  mkdir -p "$dl"
  echo "Fetching the Debian source of $pkg"
  sandbox=""
  [ "$(id -u)" -eq 0 ] && sandbox="-o APT::Sandbox::User=root"
  # apt checks each file against the signed index; a failure is judged below.
  (cd "$dl" && apt-get source -q --download-only $sandbox "$pkg") >"$dl/log" 2>&1 || true
  dsc=$(ls "$dl"/*.dsc 2>/dev/null | head -n 1)
  [ -n "$dsc" ] || die "$pkg: could not download its Debian source package (see $dl/log)"
  if ! dpkg-source -x "$dsc" "$dir" >>"$dl/log" 2>&1; then
    # Some mirrors do not serve the .diff.gz of old "1.0" source packages (libmad, pixman).
    # Then, and only then, the original tarball from Debian's archive is built as it is.
    debfile=$(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]* [0-9]* //p' "$dsc" |
      grep -E '\.(diff\.gz|debian\.tar\.[a-z0-9]+)$' || true)
    orig=$(ls "$dl"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n 1 || true)
    if [ -z "$debfile" ] || [ -f "$dl/$debfile" ] || [ -z "$orig" ]; then
      die "$pkg: could not unpack its Debian source package (see $dl/log)"
    fi
    echo "web-deps: warning: $pkg: the mirror did not serve $debfile; building Debian's original tarball without Debian's patches" >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
  fi
  apply_series "$dir"
  touch "$dir/.unpacked"
}

# apply_series DIR: applies debian/patches/series when dpkg-source has not (format 1.0 packages
# leave that to their debian/rules; "3.0 (quilt)" ones are unpacked with them, and a .pc/).
apply_series() {
  [ -f "$1/debian/patches/series" ] && [ ! -d "$1/.pc" ] || return 0
  while read -r patch_file patch_opts; do
    case "$patch_file" in '' | '#'*) continue ;; esac
    # $patch_opts: the series' own options (-p0...), split on purpose
    patch -d "$1" -s --no-backup-if-mismatch -p1 $patch_opts <"$1/debian/patches/$patch_file" ||
      die "$pkg: Debian's patch $patch_file does not apply"
  done <"$1/debian/patches/series"
}

for p in $SRC_PKGS; do fetch "$p"; done

# --- Builds. Each runs in a subshell that stops at the first failure, logged to WORK/NAME.log,
# and is skipped when WORK/NAME.stamp holds the same options.

# step NAME OPTIONS: runs build_NAME unless done with OPTIONS.
step() {
  name=$1
  opts=$2
  stamp=$WORK/$name.stamp
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$opts" ]; then
    return 0
  fi
  rm -f "$stamp"
  echo "Building $name"
  log=$WORK/$name.log
  set +e
  (set -e; "build_$name") >"$log" 2>&1
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || die "$name: build failed (see $log)"
  printf '%s' "$opts" >"$stamp"
}

# fresh_copy PKG: a clean copy of the sources to build in, for in-tree builds.
fresh_copy() {
  rm -rf "$WORK/$1"
  cp -R "$SRC/$1" "$WORK/$1"
  cd "$WORK/$1"
}

# Generated autotools files get older than their inputs when patches touch the inputs; make
# would then try to run autoconf and automake again, which are not needed.
keep_autotools_output() {
  for f in aclocal.m4 configure Makefile.in */Makefile.in config.h.in; do
    [ -f "$f" ] && touch "$f"
  done
  return 0
}

CFLAGS_WEB="-O2"

ZLIB_OPTS="--static CFLAGS=$CFLAGS_WEB"
build_zlib() {
  fresh_copy zlib
  CFLAGS=$CFLAGS_WEB emconfigure ./configure --static --prefix="$PREFIX"
  emmake make -j"$JOBS" libz.a
  emmake make install
}

PNG_OPTS="-DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
 -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DPNG_FRAMEWORK=OFF"
build_png() {
  rm -rf "$WORK/png"
  emcmake cmake -S "$SRC/libpng1.6" -B "$WORK/png" -G Ninja $PNG_OPTS \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DZLIB_INCLUDE_DIR="$PREFIX/include" -DZLIB_LIBRARY="$PREFIX/lib/libz.a"
  cmake --build "$WORK/png" -j "$JOBS"
  cmake --install "$WORK/png"
}

# libmad: the portable 64-bit fixed-point multiply (no assembly on wasm). Its configure turns
# -O2 into GCC 2 flags clang rejects (-fforce-mem...), so make gets CFLAGS of its own. Its
# config.sub predates wasm32: autotools-dev's is used.
MAD_OPTS="--enable-fpm=64bit --disable-shared --enable-static --disable-debugging CFLAGS=$CFLAGS_WEB"
build_mad() {
  fresh_copy libmad
  cp /usr/share/misc/config.sub /usr/share/misc/config.guess .
  keep_autotools_output
  # CXX=no and F77=no spare the old libtool's probes of compilers it does not use.
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$PREFIX" \
    --enable-fpm=64bit --disable-shared --enable-static --disable-debugging \
    CFLAGS="$CFLAGS_WEB" CXX=no F77=no
  emmake make -j"$JOBS" CFLAGS="$CFLAGS_WEB -Wall"
  emmake make install CFLAGS="$CFLAGS_WEB -Wall"
  version=$(sed -n "s/^PACKAGE_VERSION='\(.*\)'$/\1/p" configure)
  cat >"$PREFIX/lib/pkgconfig/mad.pc" <<EOF
prefix=$PREFIX
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: mad
Description: MPEG audio decoder library
Version: $version
Libs: -L\${libdir} -lmad
Cflags: -I\${includedir}
EOF
}

# pixman: its autotools build (shipped in the tarball beside meson), library only, no SIMD.
PIXMAN_OPTS="--disable-shared --enable-static --disable-openmp --disable-loongson-mmi
 --disable-mmx --disable-sse2 --disable-ssse3 --disable-vmx --disable-arm-simd --disable-arm-neon
 --disable-arm-a64-neon --disable-arm-iwmmxt --disable-arm-iwmmxt2 --disable-mips-dspr2
 --disable-gcc-inline-asm --disable-gtk --disable-libpng --disable-dependency-tracking"
build_pixman() {
  fresh_copy pixman
  keep_autotools_output
  emconfigure ./configure --host=wasm32-unknown-emscripten --prefix="$PREFIX" $PIXMAN_OPTS \
    CFLAGS="$CFLAGS_WEB" CXX=no
  emmake make -j"$JOBS" -C pixman
  emmake make -C pixman install
  emmake make install-pkgconfigDATA
}

# libsoxr: the plain C engines only. WITH_CR32/WITH_CR64 are given so that its dependent
# option WITH_VR32 takes the OFF. Its plain C FFT callbacks are called through pointers of
# other types than theirs (more or fewer arguments): harmless on x86 or ARM, but WebAssembly
# traps on such a call ("null function or function signature mismatch" in soxr_create). The
# patch below gives them the types they are called with; the code they run is unchanged.
SOXR_OPTS="-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF
 -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DWITH_CR32=ON -DWITH_CR64=ON
 -DWITH_CR32S=OFF -DWITH_CR64S=OFF -DWITH_VR32=OFF -DWITH_PFFFT=OFF -DWITH_AVFFT=OFF"
build_soxr() {
  fresh_copy libsoxr
  patch -p1 --forward <<'EOF'
--- a/src/fft4g32.c
+++ b/src/fft4g32.c
@@ -11,7 +11,8 @@
 #include "rdft_t.h"
-static void * null(void) {return 0;}
-static void forward (int length, void * setup, double * H) {lsx_safe_rdft_f(length,  1, H); (void)setup;}
-static void backward(int length, void * setup, double * H) {lsx_safe_rdft_f(length, -1, H); (void)setup;}
+static void * null(int length) {(void)length; return 0;}
+static void forward (int length, void * setup, void * H, void * scratch) {lsx_safe_rdft_f(length,  1, H); (void)setup; (void)scratch;}
+static void backward(int length, void * setup, void * H, void * scratch) {lsx_safe_rdft_f(length, -1, H); (void)setup; (void)scratch;}
 static int multiplier(void) {return 2;}
-static void nothing(void) {}
+static void nothing(void * setup) {(void)setup;}
+static void nothing4(int length, void * setup, void * H, void * scratch) {(void)length; (void)setup; (void)H; (void)scratch;}
 static int flags(void) {return 0;}
@@ -29,3 +30,3 @@
   (fn_t)multiplier,
-  (fn_t)nothing,
+  (fn_t)nothing4,
   (fn_t)malloc,
--- a/src/fft4g64.c
+++ b/src/fft4g64.c
@@ -9,6 +9,7 @@
 #if WITH_CR64
-static void * null(void) {return 0;}
-static void nothing(void) {}
-static void forward (int length, void * setup, double * H) {lsx_safe_rdft(length,  1, H); (void)setup;}
-static void backward(int length, void * setup, double * H) {lsx_safe_rdft(length, -1, H); (void)setup;}
+static void * null(int length) {(void)length; return 0;}
+static void nothing(void * setup) {(void)setup;}
+static void nothing4(int length, void * setup, void * H, void * scratch) {(void)length; (void)setup; (void)H; (void)scratch;}
+static void forward (int length, void * setup, void * H, void * scratch) {lsx_safe_rdft(length,  1, H); (void)setup; (void)scratch;}
+static void backward(int length, void * setup, void * H, void * scratch) {lsx_safe_rdft(length, -1, H); (void)setup; (void)scratch;}
 static int multiplier(void) {return 2;}
@@ -28,3 +29,3 @@
   (fn_t)multiplier,
-  (fn_t)nothing,
+  (fn_t)nothing4,
   (fn_t)malloc,
EOF
  rm -rf "$WORK/soxr"
  emcmake cmake -S . -B "$WORK/soxr" -G Ninja $SOXR_OPTS -Wno-dev \
    -DCMAKE_INSTALL_PREFIX="$PREFIX"
  cmake --build "$WORK/soxr" -j "$JOBS"
  cmake --install "$WORK/soxr"
}

# SDL2: built from the sources of the subsystems the web build uses, with the configuration
# SDL ships for emscripten (include/SDL_config_emscripten.h: WebAudio, canvas video with the
# OpenGL ES 2 and software renderers, joysticks and game controllers, timers without threads),
# the way emscripten's own SDL2 port builds it. SDL's CMake build works too, but its ~450
# configure checks took six to seven minutes here; this takes under one.
SDL_DIRS=". atomic audio audio/disk audio/dummy audio/emscripten cpuinfo dynapi events file
 filesystem/emscripten haptic haptic/dummy hidapi joystick joystick/emscripten libm loadso/dlopen
 locale locale/emscripten misc misc/emscripten power power/emscripten render render/opengles2
 render/software sensor sensor/dummy stdlib thread thread/generic timer timer/unix video
 video/emscripten video/yuv2rgb"
SDL_CFLAGS="$CFLAGS_WEB -DNDEBUG -DSDL_STATIC_LIB -fno-strict-aliasing -fvisibility=hidden"
build_sdl2() {
  src=$SRC/libsdl2
  b=$WORK/sdl2
  rm -rf "$b"
  mkdir -p "$b"
  objs=""
  {
    echo "cflags = $SDL_CFLAGS -I$src/include -idirafter $src/src/video/khronos"
    echo "rule cc"
    echo "  command = emcc \$cflags -MD -MF \$out.d -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  description = CC \$in"
    echo "rule ar"
    echo "  command = rm -f \$out && emar rcs \$out \$in"
    echo "  description = AR \$out"
    for d in $SDL_DIRS; do
      for f in "$src/src/$d"/*.c; do
        [ -f "$f" ] || continue
        o=obj/$d/$(basename "$f" .c).o
        echo "build $o: cc $f"
        objs="$objs $o"
      done
    done
    echo "build libSDL2.a: ar$objs"
  } >"$b/build.ninja"
  ninja -C "$b" -j "$JOBS"
  mkdir -p "$PREFIX/include/SDL2"
  cp "$src"/include/*.h "$PREFIX/include/SDL2/"
  cp "$b/libSDL2.a" "$PREFIX/lib/"
  version=$(sed -n 's/^#define SDL_\(MAJOR_VERSION\|MINOR_VERSION\|PATCHLEVEL\) *\([0-9]*\).*/\2/p' \
    "$src/include/SDL_version.h" | paste -sd. -)
  cat >"$PREFIX/lib/pkgconfig/sdl2.pc" <<EOF
prefix=$PREFIX
exec_prefix=\${prefix}
libdir=\${exec_prefix}/lib
includedir=\${prefix}/include

Name: sdl2
Description: Simple DirectMedia Layer, for emscripten
Version: $version
Libs: -L\${libdir} -lSDL2
Cflags: -I\${includedir}/SDL2
EOF
}

step zlib "$ZLIB_OPTS"
step png "$PNG_OPTS"
step mad "$MAD_OPTS"
step pixman "$PIXMAN_OPTS CFLAGS=$CFLAGS_WEB"
step soxr "$SOXR_OPTS typed-callbacks"
step sdl2 "$SDL_DIRS $SDL_CFLAGS"

# Only include/ and lib/ are of use: no programs, manuals, or libtool archives.
rm -rf "$PREFIX/bin" "$PREFIX/share"
rm -f "$PREFIX"/lib/*.la
for lib in SDL2 png16 z mad pixman-1 soxr; do
  [ -f "$PREFIX/lib/lib$lib.a" ] || die "missing $PREFIX/lib/lib$lib.a"
done
echo "Web libraries ready in $PREFIX"

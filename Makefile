# make run   builds and starts the game in a window
# make test  builds and runs every test: with GCC, and with Clang under ASan/UBSan (with a short
#            run of each fuzz target); the tests of the threaded code with Clang under TSan.
#            Warnings are errors in all three.
# make soak  the long soak of random play (tools/soak): SOAK_RUNS runs of SOAK_FRAMES frames
#            from seed SOAK_SEED, shared by JOBS processes
# make web   builds the game for the browser into build-web/ (quenora.html, .js, .wasm), with
#            the libraries built for WebAssembly from Debian's source packages
# make test-web  plays the web build in Debian's chromium (tests/web)
# make fuzz  runs each fuzz target for FUZZ_TIME seconds (default 60), or those of FUZZ_TARGETS
#            (see tests/fuzz/README.md)
# make deb  builds quenora_<version>_<arch>.deb in build-deb/: a release build with Debian's
#            hardening flags, packaged by CPack; make test-deb checks its contents and runs lintian
# make install  builds, then installs the game, its desktop entry, icons and manual page under
#            PREFIX (default /usr/local), inside DESTDIR when set (for packaging)
.PHONY: run test build deps bench soak clean fuzz san-fuzz-on web test-web install deb test-deb

BUILD ?= build
WEB_BUILD ?= build-web
SAN_BUILD ?= build-san
TSAN_BUILD ?= build-tsan
GCC_SAN_BUILD ?= build-gcc-san
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
SOAK_RUNS ?= 1000
SOAK_FRAMES ?= 100000
SOAK_SEED ?= 1
FUZZ_TIME ?= 60
FUZZ_TARGETS ?=
PREFIX ?= /usr/local
DESTDIR ?=

deps:
	@sh scripts/deps.sh

$(BUILD)/build.ninja: | deps
	CC=gcc CXX=g++ cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENORA_WERROR=ON

$(SAN_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENORA_SANITIZE=ON \
	  -DQUENORA_FUZZ=ON -DQUENORA_BENCH=OFF -DQUENORA_WERROR=ON

# The sanitizer tree also builds the fuzz targets; a tree configured before they came gets them.
san-fuzz-on: $(SAN_BUILD)/build.ninja
	@grep -q '^QUENORA_FUZZ:BOOL=ON' $(SAN_BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(SAN_BUILD) -DQUENORA_FUZZ=ON

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quenora $(ARGS)

$(TSAN_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUENORA_TSAN=ON -DQUENORA_BENCH=OFF -DQUENORA_WERROR=ON

# GCC's sanitizers as well, on the game and the soak (the whole suite runs under Clang's): the
# two compilers refuse and find different things.
$(GCC_SAN_BUILD)/build.ninja: | deps
	CC=gcc CXX=g++ cmake -S . -B $(GCC_SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENORA_SANITIZE=ON \
	  -DQUENORA_BENCH=OFF -DQUENORA_WERROR=ON

test: deps $(BUILD)/build.ninja san-fuzz-on $(TSAN_BUILD)/build.ninja $(GCC_SAN_BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS)
	cmake --build $(GCC_SAN_BUILD) -j $(JOBS) --target quenora quenora_soak
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(GCC_SAN_BUILD) --output-on-failure -R '^soak_'
	$(MAKE) --no-print-directory test-deb

fuzz: deps san-fuzz-on
	cmake --build $(SAN_BUILD) -j $(JOBS) --target fuzzers
	cmake -DDIR=$(SAN_BUILD)/tests/fuzz -DSECONDS=$(FUZZ_TIME) -DTARGETS="$(FUZZ_TARGETS)" \
	  -P tests/fuzz/RunFuzzers.cmake

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The package's build: Debian's compiler and linker flags with all its hardening, installed
# under /usr with the program in /usr/games, without the tests and benchmarks.
DEB_FLAGS = export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
  CFLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
  CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)"

$(DEB_BUILD)/build.ninja: | deps
	$(DEB_FLAGS) CC=gcc CXX=g++ cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DQUENORA_TESTS=OFF \
	  -DQUENORA_BENCH=OFF -DQUENORA_WERROR=ON

deb: deps $(DEB_BUILD)/build.ninja
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/quenora_*.deb
	cd $(DEB_BUILD) && cpack -G DEB

test-deb: deb
	cmake -DDEB="$$(ls $(DEB_BUILD)/quenora_*.deb)" \
	  -DVERSION="$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(DEB_BUILD)/CMakeCache.txt)" \
	  -P tests/deb/check.cmake

# Emscripten needs the Debian node modules.
WEB_ENV = NODE_PATH=/usr/share/nodejs

web:
	@sh scripts/web-deps.sh $(WEB_BUILD)
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DQUENORA_WEB_DEPS=$(abspath $(WEB_BUILD))/deps
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

test-web: web
	@sh scripts/web-test-deps.sh $(WEB_BUILD)/browser-test
	node $(WEB_BUILD)/browser-test/run.mjs $(WEB_BUILD) tests/golden

bench: build
	./$(BUILD)/bench/quenora_bench

soak: build
	./$(BUILD)/tools/soak/quenora_soak --runs $(SOAK_RUNS) --frames $(SOAK_FRAMES) \
	  --seed $(SOAK_SEED) --jobs $(JOBS) --fail-dir $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(WEB_BUILD) $(DEB_BUILD)

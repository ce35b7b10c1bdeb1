# Two commands: `make run` builds the release and plays the programs; `make test` builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs every test through CTest. Both first
# install the Debian packages that are missing (tools/install-deps.sh).
#
# The build is kept quiet: CMake's configure messages go to configure.log in the build folder
# (shown when configuring fails), and with nothing to rebuild a build prints nothing but the
# line about optional libraries it was made without.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

# $(call configure,FOLDER,CMAKE ARGUMENTS)
configure = mkdir -p $(1) && cmake -S . -B $(1) -DCMAKE_TARGET_MESSAGES=OFF $(2) >$(1)/configure.log 2>&1 \
	|| { cat $(1)/configure.log; exit 1; }

.PHONY: all run test build clean

all: build

build:
	@tools/install-deps.sh build optional
	@$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF)
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@BUILD=$(BUILD) tools/showreel.sh

test:
	@tools/install-deps.sh build optional test
	@$(call configure,$(TEST_BUILD),-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON)
	@cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)

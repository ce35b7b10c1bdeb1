# The mesh import in the browser build (CMakeLists.txt here includes this under EMSCRIPTEN). A
# page has no child processes: the program reads through child_reader_browser.cpp, which runs
# the reading child's work in a web worker of its own, and that work is a wasm module of its
# own, meshimport_reader (programs/meshimport_reader.js and .wasm in the site), which
# web/reader.js loads there. Assimp and meshoptimizer are the browser's builds of Debian's
# sources (web/build-libs.sh).
get_target_property(sources meshimport SOURCES)
list(REMOVE_ITEM sources child_reader.cpp isolation.cpp)
list(APPEND sources child_reader_browser.cpp)
set_property(TARGET meshimport PROPERTY SOURCES ${sources})

# The reading child: the project's own readers and the Assimp reader, its file access kept to
# the mesh's folder (mesh_folder.cpp). Assimp reports a damaged file by throwing, so it and the
# reader catch exceptions. Its memory may grow to 1 GiB: an allocation beyond that fails
# (ABORTING_MALLOC=0) and the reader answers that the file needs more memory than it may take,
# as a child process does at its limit.
add_executable(meshimport_reader reader_module.cpp child_work.cpp own_readers.cpp
                                 assimp_scene.cpp mesh_folder.cpp)
target_include_directories(meshimport_reader PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(meshimport_reader PRIVATE engine asc2cof_converter assimp::assimp)
# Assimp's configuration names minizip and zlib by name only: they lie beside it.
get_target_property(assimp_file assimp::assimp IMPORTED_LOCATION_RELEASE)
get_filename_component(assimp_folder "${assimp_file}" DIRECTORY)
target_link_directories(meshimport_reader PRIVATE "${assimp_folder}")
target_compile_options(meshimport_reader PRIVATE -fexceptions)
target_link_options(meshimport_reader PRIVATE
  -fexceptions -sMODULARIZE=1 -sEXPORT_NAME=VgaReader -sENVIRONMENT=worker
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824 -sABORTING_MALLOC=0 -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,ccall -sEXPORTED_FUNCTIONS=_vga_read_scene,_malloc)

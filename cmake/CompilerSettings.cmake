set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

add_compile_options(
    -Wall -Wextra -Wshadow -Wformat=2 -Wnon-virtual-dtor -Woverloaded-virtual
    # Designated initialisers leave the remaining members at their defaults on purpose.
    -Wno-missing-field-initializers
    $<$<BOOL:${HUX_WERROR}>:-Werror>
    -fstack-protector-strong
    # Averages and scores come out the same on every processor.
    -ffp-contract=off
    # Log lines name their source relative to the project.
    -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
add_link_options(LINKER:-z,relro,-z,now,-z,noexecstack)

if(HUX_SANITIZERS)
    add_compile_options(-fsanitize=${HUX_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=${HUX_SANITIZERS})
else()
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    # A sanitizer's run time lives in the executable, so only a plain build can insist on this.
    add_link_options(LINKER:-z,defs)
endif()

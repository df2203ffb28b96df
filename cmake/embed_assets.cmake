# Build step: compresses every file under DIST with the brotli tool and writes OUT, a C++
# table of the streams keyed by "/"-path. OUT is only rewritten when its text changes.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${DIST}")
  message(FATAL_ERROR "page folder ${DIST} does not exist")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "page folder ${DIST} is empty")
endif()

set(tmp "${OUT}.br.tmp")
set(arrays "")
set(entries "")
set(index 0)
foreach(rel IN LISTS files)
  execute_process(COMMAND "${BROTLI}" --best --stdout --force "${DIST}/${rel}"
                  OUTPUT_FILE "${tmp}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${rel}")
  endif()
  file(READ "${tmp}" hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Keep lines short enough for compilers and editors.
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const std::uint8_t asset_${index}[] = {\n${bytes}\n};\n")
  string(REPLACE "\\" "\\\\" path "/${rel}")
  string(REPLACE "\"" "\\\"" path "${path}")
  string(APPEND entries "    {\"${path}\", asset_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(REMOVE "${tmp}")

set(text "// Generated from the page's build output. Do not edit.
#include \"context/assets.h\"

namespace velto::context {
namespace {
${arrays}
const EmbeddedAsset table[] = {
${entries}};
}  // namespace

std::span<const EmbeddedAsset> embedded_assets() { return table; }

}  // namespace velto::context
")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")

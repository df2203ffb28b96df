# Build step: draws our pictogram (a yellow ring with a cyan dot, the same geometry as the
# compiled-in 16 x 16 window icon) and writes OUT_DIR/icon.ico with 16, 32 and 128 pixel
# bitmaps and a 256 pixel PNG. Reproducible: no dates or other metadata in the files.
cmake_minimum_required(VERSION 3.25)

# ImageMagick's pixel text format, one line per pixel.
set(txt "# ImageMagick pixel enumeration: 16,16,255,srgba\n")
foreach(y RANGE 15)
  foreach(x RANGE 15)
    math(EXPR rx "2 * ${x} + 1 - 12")
    math(EXPR ry "2 * ${y} + 1 - 12")
    math(EXPR dx "2 * ${x} + 1 - 24")
    math(EXPR dy "2 * ${y} + 1 - 24")
    math(EXPR ring "${rx} * ${rx} + ${ry} * ${ry}")
    math(EXPR dot "${dx} * ${dx} + ${dy} * ${dy}")
    if(dot LESS_EQUAL 16)
      set(px "(36,200,219,255)")
    elseif(ring GREATER_EQUAL 36 AND ring LESS_EQUAL 100)
      set(px "(255,193,49,255)")
    else()
      set(px "(0,0,0,0)")
    endif()
    string(APPEND txt "${x},${y}: ${px}\n")
  endforeach()
endforeach()
file(MAKE_DIRECTORY "${OUT_DIR}")
file(WRITE "${OUT_DIR}/icon-16.txt" "${txt}")

set(clean -strip -define png:exclude-chunks=date,time,tEXt,zTXt,iTXt)
execute_process(COMMAND "${CONVERT}" "txt:${OUT_DIR}/icon-16.txt" ${clean} "PNG32:${OUT_DIR}/icon-16.png"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "convert failed drawing the icon")
endif()
set(sizes 16)
foreach(size 32 128 256)
  execute_process(COMMAND "${CONVERT}" "${OUT_DIR}/icon-16.png" -filter point -resize ${size}x${size}
                          ${clean} "PNG32:${OUT_DIR}/icon-${size}.png" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert failed scaling the icon to ${size}")
  endif()
endforeach()
execute_process(COMMAND "${CONVERT}" "${OUT_DIR}/icon-16.png" "${OUT_DIR}/icon-32.png"
                        "${OUT_DIR}/icon-128.png" "${OUT_DIR}/icon-256.png" ${clean}
                        "${OUT_DIR}/icon.ico" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "convert failed writing icon.ico")
endif()

# The public USB ID list, turned into a product-name table at build time so the program
# carries its own copy and needs no file at run time.
set(VELTO_USB_IDS_FILE /usr/share/hwdata/usb.ids CACHE FILEPATH "usb.ids of the hwdata package")
if(NOT EXISTS ${VELTO_USB_IDS_FILE})
  message(FATAL_ERROR "usb.ids not found at ${VELTO_USB_IDS_FILE} (install the hwdata package)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# velto_usb_id_table(OUT): generates the table source and stores its path in OUT.
function(velto_usb_id_table out)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/usb_id_table_data.cpp)
  add_custom_command(
    OUTPUT ${generated}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/usb_ids.py ${VELTO_USB_IDS_FILE} ${generated}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/usb_ids.py ${VELTO_USB_IDS_FILE}
    COMMENT "Generating the USB ID table from ${VELTO_USB_IDS_FILE}"
    VERBATIM)
  set(${out} ${generated} PARENT_SCOPE)
endfunction()

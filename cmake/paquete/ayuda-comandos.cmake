# help2man's include file for nmdulmo's manual page: one subsection per command with what
# "nmdulmo COMANDO --help" prints, so that the page lists every option and not only the commands.
#   cmake -DPROGRAMA=.../nmdulmo -DSALIDA=.../comandos.h2m -P ayuda-comandos.cmake
set(texto "[COMANDOS]\n")
foreach(comando reporte verificar crear-base base-demo)
    execute_process(COMMAND ${PROGRAMA} ${comando} --help
                    OUTPUT_VARIABLE ayuda RESULT_VARIABLE estado)
    if(NOT estado EQUAL 0)
        message(FATAL_ERROR "${PROGRAMA} ${comando} --help terminó con ${estado}")
    endif()
    # Text for roff: a backslash is written \e, a line that starts with a dot or an apostrophe
    # would be read as a request.
    string(REPLACE "\\" "\\e" ayuda "${ayuda}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" ayuda "${ayuda}")
    string(APPEND texto ".SS \"nmdulmo ${comando}\"\n.nf\n${ayuda}.fi\n")
endforeach()
file(WRITE ${SALIDA} "${texto}")

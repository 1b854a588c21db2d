# Writes the desktop entry from its template with Exec pointing at the given
# program path. Used at configure time (for the validator) and again at install
# time, when the install prefix is known for certain.

# The program path as one Exec argument: quoted when it holds a character that
# the desktop entry format reserves, then escaped for the key file itself.
function(kivo_desktop_exec_argument path out_var)
    string(REPLACE "%" "%%" arg "${path}")
    if(arg MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
        string(REPLACE "\\" "\\\\" arg "${arg}")
        string(REPLACE "\"" "\\\"" arg "${arg}")
        string(REPLACE "`" "\\`" arg "${arg}")
        string(REPLACE "$" "\\$" arg "${arg}")
        string(REPLACE "\\" "\\\\" arg "\"${arg}\"")
    endif()
    set(${out_var} "${arg}" PARENT_SCOPE)
endfunction()

function(kivo_write_desktop_entry template output app_id program)
    set(KIVO_APP_ID "${app_id}")
    kivo_desktop_exec_argument("${program}" KIVO_DESKTOP_EXEC)
    configure_file("${template}" "${output}" @ONLY)
endfunction()

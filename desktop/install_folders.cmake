# Run at install time, before anything is installed: notes which folders the install is
# about to make, so that make uninstall can remove them again once they are empty (and
# never a folder that was there before, such as an existing ~/.local/bin).

# Writes into build_dir the list of the prefix and the folders below it (relative paths in
# folders) that do not exist yet, one absolute path a line, without DESTDIR. The list is
# named after the install manifest that the same install writes beside it.
function(kivo_note_missing_folders build_dir folders)
    set(created "")
    set(paths "${CMAKE_INSTALL_PREFIX}")
    foreach(folder IN LISTS folders)
        list(APPEND paths "${CMAKE_INSTALL_PREFIX}/${folder}")
    endforeach()
    foreach(path IN LISTS paths)
        if(NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
            string(APPEND created "${path}\n")
        endif()
    endforeach()
    if(CMAKE_INSTALL_COMPONENT)
        set(list_name "install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
    else()
        set(list_name "install_folders.txt")
    endif()
    file(WRITE "${build_dir}/${list_name}" "${created}")
endfunction()

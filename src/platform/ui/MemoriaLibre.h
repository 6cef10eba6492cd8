#pragma once
// What a closed window held goes back to the system. The C allocator keeps
// the memory a program frees for its next requests, so after a grid or a
// report of a hundred thousand rows is gone the process would stay as large
// as it was while they were open.

namespace nuv::ui {

// Once the event loop turns again (when the window being closed and what it
// held are destroyed), gives the system back the memory the allocator holds
// free. Calls made before that turn are one.
void devuelveMemoriaLibre();

} // namespace nuv::ui

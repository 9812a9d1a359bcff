/*
 * Passes the arguments after the program name to the library.
 */
#include <cstddef>
#include <span>

#include "lib.hpp"

int main(int argc, char** argv) {
    corvina_ui_lib::run(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
}

#include "lib.hpp"

int main() {
    corvina_ui_lib::run();
}

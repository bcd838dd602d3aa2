// The desktop program varnel.

#include "app/shell/gtk/desktop_shell.hpp"

int main(int argc, char** argv) { return varnel::shell::gtk::run(argc, argv); }

#pragma once

// The desktop program: a unique GTK application whose main window shows the embedded interface
// in a WebKitGTK web view, with the core's Application behind the command bridge.

#include <span>
#include <string>
#include <vector>

#include "app/shell/interface/interface_files.hpp"

namespace varnel::shell::gtk {

// The main window's entry of the application context.
struct WindowEntry {
  std::string label = "main";
  std::string url;
  std::string title = "varnel";
  int width = 1280;
  int height = 760;
  int min_width = 380;
  int min_height = 520;
  bool maximized = true;
  // Opaque 0D1117, the colour of the page's first-paint shell, so that nothing flashes.
  double background_red = 13.0 / 255.0;
  double background_green = 17.0 / 255.0;
  double background_blue = 23.0 / 255.0;
};

// The application context: fixed when the program is built, built once at entry.
struct ShellContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowEntry> windows;
  const interface_files::EmbeddedFiles* files = nullptr;
  std::span<const unsigned char> icon_png;
};

ShellContext build_context();

// Builds and runs the shell; returns the process's exit status.
int run(int argc, char** argv);

}  // namespace varnel::shell::gtk

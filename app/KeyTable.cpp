/*
 * Keeps the keys in one table and formats it two ways, as packed lines of limited width and as a
 * column of keys with their sentences. Both formatters walk the table from top to bottom, so the
 * order of its rows is the order of both outputs.
 */
#include "app/KeyTable.h"

#include <algorithm>
#include <cstring>

const std::vector<KeyHelp>& ProgramKeys() {
  // Built on the first call and kept until the program ends, so the returned reference stays good.
  static const std::vector<KeyHelp> keys = {
      {"F1-F4", "effects", "F1, F2 a number (red, green), F3 a burst, F4 a sparkle"},
      {"F5-F12", "files", "the effects of Modeles/Effets/F5.toml to F12.toml, when there"},
      {"i", "inspector", "the inspector: tunes an effect file with drags, pickers and curves"},
      {"x", "debug", "the debug view: outlines, the particles as yellow quads"},
      {"o", "overdraw", "the overdraw view: particle layers per pixel in colours, with figures"},
      {"b", "background", "the background: grey, black, white, checkerboard, in turn"},
      {"f", "frame", "the camera on the live particles; again, back on the origin"},
      {"Space", "pause", "pauses the effects or lets them go on"},
      {"Right", "step", "while paused, one frame (1/60 s) on"},
      {"Left", "back", "while paused, one frame back (the last effect alone, played again)"},
      {"Home", "start", "the last effect alone at its first frame, paused"},
      {"Up/Down", "speed", "doubles / halves the effects' speed (1/16 to 4)"},
      {"r", "replay", "the last effect again with the same random draws"},
      {"l", "loop", "replays the last effect whenever no particle is left"},
      {"c", "clear", "removes every particle and stops the loop"},
      {"h", "HUD", "shows or hides the display"},
      {"p", "PNG", "saves the window as out/screenshot-NNNN.png"},
      {"Escape", "quit", "ends the program (no modifier held, Caps Lock off)"},
  };
  return keys;
}

std::vector<std::string> KeysLines(size_t width) {
  // Starts with one empty line, so that back() is valid from the first entry.
  std::vector<std::string> lines(1);
  for (const KeyHelp& key : ProgramKeys()) {
    const std::string entry = std::string(key.Keys) + " " + key.Short;
    // The 2 is the gap: at width 30, a line of 20 characters takes an entry of 8 but not one of 9.
    // An empty line takes any entry, so one longer than width overruns it.
    if (!lines.back().empty() && lines.back().size() + 2 + entry.size() > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += "  ";
    lines.back() += entry;
  }
  return lines;
}

std::string KeysHelp() {
  size_t column = 0;
  for (const KeyHelp& key : ProgramKeys()) column = std::max(column, std::strlen(key.Keys));
  std::string text;
  for (const KeyHelp& key : ProgramKeys()) {
    // The longest Keys, "Up/Down", makes column 7, so "i" gets 8 spaces.
    text += "  " + std::string(key.Keys) + std::string(column + 2 - std::strlen(key.Keys), ' ') +
            key.Long + "\n";
  }
  return text;
}

#include "platform/console.h"

#include <string>

#include "platform/console_device.h"
#include "platform/dos_error.h"

namespace platform::console {
namespace {

Screen g_screen;
bool g_live = false;
bool g_quiet = false;
std::string g_to_terminal;  // what the operations since the last Flush drew
// What a write noticed (kInterrupted for Ctrl-Break, which showed "^C", or a signal's request to
// end), or 0: the run is over, so the rest of the operation draws nothing, and the next Flush
// reports it.
uint16_t g_break = 0;

// PC colour numbers are not in ANSI order: PC 1 is blue and 4 red.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};

std::string ColourSequence(uint8_t colour) {
  if (colour == kDefaultColour) return "\x1b[0m";
  return "\x1b[" + std::to_string(kAnsiForeground[colour & 0x0F]) + "m";
}

Cell& CellAt(int column, int row) {
  return g_screen.cells[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

// The row below `row`; the PC screen scrolls up a row when the cursor goes past the last one.
int NextRow(int row) {
  if (row < kRows) return row + 1;
  for (int at = 1; at < kRows; ++at) {
    for (int column = 1; column <= kColumns; ++column) {
      CellAt(column, at) = CellAt(column, at + 1);
    }
  }
  for (int column = 1; column <= kColumns; ++column) CellAt(column, kRows) = {' ', g_screen.colour};
  return kRows;
}

// Puts `text` into the grid at the cursor and queues it for the terminal. The cursor is kept in
// locals while the cells are written: a cell is bytes, and a store to it would otherwise make
// the compiler read the cursor again for every character.
void Draw(std::string_view text) {
  int column = g_screen.column;
  int row = g_screen.row;
  const uint8_t colour = g_screen.colour;
  for (char c : text) {
    if (c == '\r') {
      column = 1;
    } else if (c == '\n') {
      row = NextRow(row);
    } else if (c == '\a') {
      // The bell is heard, not shown: it takes no cell.
    } else {
      CellAt(column, row) = {static_cast<uint8_t>(c), colour};
      if (++column > kColumns) {
        column = 1;
        row = NextRow(row);
      }
    }
  }
  g_screen.column = column;
  g_screen.row = row;
  if (g_live) g_to_terminal.append(text);
}

// Ctrl-Break takes effect at the end of a console write, as on the PC: "^C" and a line end at the
// cursor, in the current colour. A signal asking the run to end takes effect there too, but shows
// nothing: no key was pressed.
void NoticeBreak() {
  const uint16_t noticed = device::TakeBreak();
  if (noticed == 0) return;
  g_break = noticed;
  if (noticed == kInterrupted) Draw("^C\r\n");
}

// The lowest row holding anything but blanks, or 0 for an empty screen.
int LowestUsedRow() {
  for (int row = kRows; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (CellAt(column, row).character != ' ') return row;
    }
  }
  return 0;
}

std::string CursorTo(int column, int row) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string PlainText() {
  int last_row = 0;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (CellAt(column, row).character != ' ') last_row = row;
    }
  }
  std::string text;
  for (int row = 1; row <= last_row; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) {
      line += static_cast<char>(CellAt(column, row).character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

}  // namespace

void Start(bool quiet) {
  g_screen = Screen{};
  g_to_terminal.clear();
  g_break = 0;
  g_quiet = quiet;
  g_live = device::Open() && !quiet;
}

void Clear() {
  if (g_break != 0) return;
  for (Cell& cell : g_screen.cells) cell = {' ', g_screen.colour};
  g_screen.column = 1;
  g_screen.row = 1;
  if (g_live) g_to_terminal += ColourSequence(g_screen.colour) + "\x1b[2J\x1b[H";
  NoticeBreak();
}

void SetColour(uint8_t colour) {
  if (g_break != 0) return;
  g_screen.colour = static_cast<uint8_t>(colour & 0x0F);
  if (g_live) g_to_terminal += ColourSequence(g_screen.colour);
}

void MoveTo(int column, int row) {
  if (g_break != 0) return;
  g_screen.column = column;
  g_screen.row = row;
  if (g_live) {
    g_to_terminal += "\x1b[";
    g_to_terminal += std::to_string(row);
    g_to_terminal += ';';
    g_to_terminal += std::to_string(column);
    g_to_terminal += 'H';
  }
}

void Put(std::string_view text) {
  if (g_break != 0) return;
  Draw(text);
  NoticeBreak();
}

uint16_t Flush() {
  const uint16_t noticed = g_break;
  g_break = 0;
  uint16_t err = 0;
  if (g_live && !g_to_terminal.empty()) err = device::Write(g_to_terminal);
  // Emptied, not given away: the next operation draws into the same storage.
  g_to_terminal.clear();
  // A failed write is the run's error even with Ctrl-Break noticed; but a signal's request to end
  // comes first: after SIGHUP the terminal is gone, and the write that fails on it is not the
  // run's failure.
  if (IsEndRequest(noticed)) return noticed;
  return err != 0 ? err : noticed;
}

uint16_t Finish(bool completed) {
  uint16_t err = 0;
  if (g_quiet) {
    device::Close();
  } else if (g_live) {
    // Give the shell back its own colours. Not a write of the run's: each of those was sent and
    // tested by its own Flush. A completed run leaves the cursor where it put it; any other
    // ending, at the start of the row below the lowest the screen used, so that the lines
    // after it overwrite nothing (a line end there scrolls a full screen up).
    g_to_terminal += "\x1b[0m";
    const int lowest = LowestUsedRow();
    if (completed) {
      g_to_terminal += CursorTo(g_screen.column, g_screen.row);
    } else if (lowest == 0) {
      g_to_terminal += CursorTo(1, 1);
    } else {
      g_to_terminal += CursorTo(1, lowest) + "\r\n";
    }
    device::Write(g_to_terminal);
    device::Close();
  } else {
    err = device::Write(PlainText());
  }
  g_to_terminal.clear();
  return err;
}

const Screen& View() { return g_screen; }

}  // namespace platform::console

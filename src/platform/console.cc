// SPDX-License-Identifier: MIT
#include "platform/console.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/console_device.h"
#include "platform/dos_error.h"
#include "platform/process.h"

namespace platform::console {
namespace {

// While the counters run, the terminal is sent at most one frame in this time: nobody reads a
// countdown faster, and a board of 32,767 records would otherwise send as many frames. make bench
// on the quiet board of 32,767 records: 304 bytes to the terminal and 1.02 of the time of the
// same run with the screen on a file; without the limit 364,356 bytes and 3.26.
constexpr int64_t kFrameMicroseconds = 1000000 / 30;

// The terminal's colour before anything set one: neither a PC colour nor the default.
constexpr uint8_t kColourNotKnown = 0xFE;

using Cells = std::array<Cell, kColumns * kRows>;

}  // namespace

// What the terminal shows, as the frames sent so far left it.
struct Terminal {
  Cells cells{};
  int column = 0;  // its cursor; 0 when not known
  int row = 0;
  uint8_t colour = kColourNotKnown;  // the colour it writes the next character in
  bool cleared = false;              // the grid was cleared since the last frame
  uint8_t cleared_colour = kDefaultColour;
  int bells = 0;        // bells rung since the last frame
  bool framed = false;  // a frame was made since Start, at `last_frame`
  int64_t last_frame = 0;
  std::string frame;  // the frame being made; its storage is kept for the next one
};

namespace {

// PC colour numbers are not in ANSI order: PC 1 is blue and 4 red.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};

void AppendNumber(std::string& out, int value) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void AppendColour(std::string& out, uint8_t colour) {
  if (colour == kDefaultColour) {
    out += "\x1b[0m";
    return;
  }
  out += "\x1b[";
  AppendNumber(out, kAnsiForeground[colour & 0x0F]);
  out += 'm';
}

void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
}

Cell& CellAt(Console& c, int column, int row) {
  return c.screen.cells[static_cast<size_t>((row - 1) * kColumns + (column - 1))];
}

// The row below `row`; the PC screen scrolls up a row when the cursor goes past the last one.
int NextRow(Console& c, int row) {
  if (row < kRows) return row + 1;
  for (int at = 1; at < kRows; ++at) {
    for (int column = 1; column <= kColumns; ++column) {
      CellAt(c, column, at) = CellAt(c, column, at + 1);
    }
  }
  for (int column = 1; column <= kColumns; ++column)
    CellAt(c, column, kRows) = {' ', c.screen.colour};
  return kRows;
}

// The three bytes that move the cursor or sound the bell rather than take a cell.
bool TakesNoCell(uint8_t c) { return c < 0x0E && (c == '\r' || c == '\n' || c == '\a'); }

// Puts `text` into the grid at the cursor. The cursor is kept in locals while the cells are
// written: a cell is bytes, and a store to it would otherwise make the compiler read the cursor
// again for every character. The characters that take cells go in runs, each up to the next
// byte that takes none or the end of the row, so that the countdown written for every record
// costs a test and a store per character.
void Draw(Console& c, std::string_view text) {
  int column = c.screen.column;
  int row = c.screen.row;
  const uint8_t colour = c.screen.colour;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const auto character = static_cast<uint8_t>(*at);
    if (TakesNoCell(character)) {
      if (character == '\r') {
        column = 1;
      } else if (character == '\n') {
        row = NextRow(c, row);
      } else {
        // The bell is heard, not shown.
        ++(*c.terminal).bells;
      }
      ++at;
      continue;
    }
    const char* const row_end = at + std::min<ptrdiff_t>(end - at, kColumns - column + 1);
    Cell* cell = &CellAt(c, column, row);
    const char* const start = at;
    do {
      *cell++ = {static_cast<uint8_t>(*at++), colour};
    } while (at < row_end && !TakesNoCell(static_cast<uint8_t>(*at)));
    column += static_cast<int>(at - start);
    if (column > kColumns) {
      column = 1;
      row = NextRow(c, row);
    }
  }
  c.screen.column = column;
  c.screen.row = row;
}

// Ctrl-Break takes effect at the end of a console write, as on the PC: "^C" and a line end at the
// cursor, in the current colour. A signal asking the run to end takes effect there too, but shows
// nothing: no key was pressed.
void NoticeBreak(Console& c) {
  const uint16_t noticed = device::TakeBreak();
  if (noticed == 0) return;
  c.noticed = noticed;
  if (noticed == kInterrupted) Draw(c, "^C\r\n");
}

// The lowest row holding anything but blanks, or 0 for an empty screen.
int LowestUsedRow(Console& c) {
  for (int row = kRows; row >= 1; --row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (CellAt(c, column, row).character != ' ') return row;
    }
  }
  return 0;
}

// Moves the terminal's cursor to `column`, `row`: to the start of the row below by a line end, as
// the text's own line ends went there (shorter than a move, and a console that shows the bytes of
// a sequence as text, as wine's does, keeps its rows in step with the terminal's); elsewhere by a
// move.
void AppendMoveFromCursor(const Terminal& t, std::string& out, int column, int row) {
  if (column == 1 && t.row >= 1 && row == t.row + 1) {
    out += "\r\n";
    return;
  }
  AppendMove(out, column, row);
}

// Brings the terminal's cursor to `column`, `row` (the row's cells from `first` on): over a few
// cells of the same row that the terminal shows in the colour it writes in, by writing them again
// (shorter than a move, and the text reads as text); otherwise by a move.
void ReachCell(Console& c, std::string& out, size_t first, int column, int row) {
  constexpr int kShortGap = 6;
  Terminal& t = *c.terminal;
  bool write_over =
      t.row == row && t.column != 0 && column > t.column && column - t.column <= kShortGap;
  for (int at = t.column; write_over && at < column; ++at) {
    write_over = !c.colours || t.cells[first + static_cast<size_t>(at - 1)].colour == t.colour;
  }
  if (!write_over) {
    AppendMoveFromCursor(t, out, column, row);
    return;
  }
  for (int at = t.column; at < column; ++at) {
    out += static_cast<char>(t.cells[first + static_cast<size_t>(at - 1)].character);
  }
}

// Makes the frame that brings the terminal from what it shows to the grid as it stands: the
// clearing, if the grid was cleared, then every cell that differs, each after the colour it is
// in, then the bells and the cursor.
const std::string& MakeFrame(Console& c) {
  Terminal& t = *c.terminal;
  std::string& out = t.frame;
  out.clear();
  if (t.cleared) {
    t.cleared = false;
    if (c.colours) AppendColour(out, t.cleared_colour);
    out += "\x1b[2J\x1b[H";
    t.cells.fill({' ', t.cleared_colour});
    t.colour = t.cleared_colour;
    t.column = 1;
    t.row = 1;
  }
  for (int row = 1; row <= kRows; ++row) {
    const size_t first = static_cast<size_t>((row - 1) * kColumns);
    if (std::memcmp(&c.screen.cells[first], &t.cells[first], kColumns * sizeof(Cell)) == 0)
      continue;
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& want = c.screen.cells[first + static_cast<size_t>(column - 1)];
      Cell& shown = t.cells[first + static_cast<size_t>(column - 1)];
      if (want.character == shown.character && want.colour == shown.colour) continue;
      if (t.column != column || t.row != row) ReachCell(c, out, first, column, row);
      if (c.colours && want.colour != t.colour) {
        AppendColour(out, want.colour);
        t.colour = want.colour;
      }
      out += static_cast<char>(want.character);
      shown = want;
      // After the last column a terminal's cursor waits to wrap with the next character, which
      // could scroll the screen: the next cell is reached by a move.
      t.column = column < kColumns ? column + 1 : 0;
      t.row = row;
    }
  }
  out.append(static_cast<size_t>(t.bells), '\a');
  t.bells = 0;
  if (t.column != c.screen.column || t.row != c.screen.row) {
    AppendMoveFromCursor(t, out, c.screen.column, c.screen.row);
    t.column = c.screen.column;
    t.row = c.screen.row;
  }
  return out;
}

// Sends the terminal a frame made at `now`, in one write. A frame whose write fails is not sent
// again, as an operation's failed write was not: the run ends at the operation that made it.
// Ctrl-Break that cuts the write short takes effect at its end as at any console write's, with
// "^C" at the cursor; what of the frame did not get out is not known, so the frame at the end
// draws the whole screen anew.
uint16_t SendFrame(Console& c, int64_t now) {
  Terminal& t = *c.terminal;
  t.framed = true;
  t.last_frame = now;
  const std::string& frame = MakeFrame(c);
  const uint16_t err = frame.empty() ? 0 : device::Write(frame);
  if (err == kInterrupted) {
    Draw(c, "^C\r\n");
    t.cleared = true;
    t.cleared_colour = kDefaultColour;
    t.colour = kColourNotKnown;
    t.column = 0;
  }
  return err;
}

// The end of an operation: reports its write's failure, or what a write noticed during it. A
// failed write is the run's error even with Ctrl-Break noticed; but a signal's request to end
// comes first: after SIGHUP the terminal is gone, and the write that fails on it is not the run's
// failure.
uint16_t EndOperation(Console& c, uint16_t err) {
  const uint16_t noticed = c.noticed;
  c.noticed = 0;
  if (IsEndRequest(noticed)) return noticed;
  return err != 0 ? err : noticed;
}

std::string PlainText(Console& c) {
  const int last_row = LowestUsedRow(c);
  std::string text;
  for (int row = 1; row <= last_row; ++row) {
    std::string line;
    for (int column = 1; column <= kColumns; ++column) {
      line += static_cast<char>(CellAt(c, column, row).character);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

}  // namespace

Console::Console() : terminal(std::make_unique<Terminal>()) {}
Console::~Console() = default;

void Start(Console& c, bool quiet) {
  c.screen = Screen{};
  *c.terminal = Terminal{};
  c.noticed = 0;
  c.quiet = quiet;
  c.live = device::Open() && !quiet;
  // Anyone who sets NO_COLOR to anything asks for no colour at all.
  const char* no_colour = EnvironmentValue("NO_COLOR");
  c.colours = no_colour == nullptr || *no_colour == '\0';
}

void Clear(Console& c) {
  if (c.noticed != 0) return;
  for (Cell& cell : c.screen.cells) cell = {' ', c.screen.colour};
  c.screen.column = 1;
  c.screen.row = 1;
  (*c.terminal).cleared = true;
  (*c.terminal).cleared_colour = c.screen.colour;
  NoticeBreak(c);
}

void SetColour(Console& c, uint8_t colour) {
  if (c.noticed != 0) return;
  c.screen.colour = static_cast<uint8_t>(colour & 0x0F);
}

void MoveTo(Console& c, int column, int row) {
  if (c.noticed != 0) return;
  c.screen.column = column;
  c.screen.row = row;
}

void Put(Console& c, std::string_view text) {
  if (c.noticed != 0) return;
  Draw(c, text);
  NoticeBreak(c);
}

void PutField(Console& c, int blank_column, int blank_cells, int column, int row,
              std::string_view text) {
  if (c.noticed != 0) return;
  const int text_cells = static_cast<int>(text.size());
  bool straight = row >= 1 && row < kRows && blank_column >= 1 &&
                  blank_column + blank_cells - 1 < kColumns && column >= 1 &&
                  column + text_cells - 1 < kColumns;
  for (const char* at = text.data(); straight && at != text.data() + text.size(); ++at) {
    straight = !TakesNoCell(static_cast<uint8_t>(*at));
  }
  // Straight only where neither ends in the last column (the cursor would wrap to the next row
  // before the line end), nor on the last row (each line end there scrolls the screen). A
  // Ctrl-Break or signal that came before is noticed at the end of the blanks, as there.
  const uint16_t waiting = straight ? device::TakeBreak() : 0;
  if (!straight || waiting != 0) {
    MoveTo(c, blank_column, row);
    Draw(c, std::string(static_cast<size_t>(blank_cells), ' ') + "\r\n");
    if (waiting != 0) {
      c.noticed = waiting;
      if (waiting == kInterrupted) Draw(c, "^C\r\n");
      return;
    }
    NoticeBreak(c);
    MoveTo(c, column, row);
    Put(c, std::string(text) + "\r\n");
    return;
  }
  // The blanks the text then covers are not written: the grid ends as the two writes leave it.
  // Each part is written from its first cell to its last, a cell a step: the parts of a counter
  // are a few cells long, too few for the set-up of wider stores to pay.
  const Cell blank{' ', c.screen.colour};
  const int blank_end = blank_column + blank_cells;
  const int text_end = column + text_cells;
  Cell* cell = &CellAt(c, blank_column, row);
  for (Cell* const end = cell + std::max(0, std::min(blank_end, column) - blank_column);
       cell < end;) {
    *cell++ = blank;
  }
  cell = &CellAt(c, column, row);
  for (const char* at = text.data(); at != text.data() + text.size();) {
    *cell++ = {static_cast<uint8_t>(*at++), blank.colour};
  }
  const int after_text = std::max(blank_column, text_end);
  cell = &CellAt(c, after_text, row);
  for (Cell* const end = cell + std::max(0, blank_end - after_text); cell < end;) *cell++ = blank;
  c.screen.column = 1;
  c.screen.row = row + 1;
  NoticeBreak(c);
}

uint16_t Flush(Console& c) {
  return EndOperation(c, c.live ? SendFrame(c, SteadyMicroseconds()) : 0);
}

uint16_t FlushWhenDue(Console& c) {
  // Off a terminal there is no frame to send: the end of the operation as Flush ends it there.
  if (!c.live) return EndOperation(c, 0);
  if (c.noticed != 0) return Flush(c);
  const int64_t now = SteadyMicroseconds();
  if ((*c.terminal).framed && now - (*c.terminal).last_frame < kFrameMicroseconds) return 0;
  return EndOperation(c, SendFrame(c, now));
}

uint16_t Finish(Console& c, bool completed) {
  uint16_t err = 0;
  if (c.quiet) {
    device::Close();
  } else if (c.live) {
    // Whatever the run did not send yet, then the shell's own colours back. Not a write of the
    // run's: each of those was tested by its own Flush, and after the last one the run is over. A
    // completed run leaves the cursor where it put it; any other ending, at the start of the row
    // below the lowest the screen used, so that the lines after it overwrite nothing (a line end
    // there scrolls a full screen up).
    std::string& frame = (*c.terminal).frame;
    MakeFrame(c);
    if (c.colours) frame += "\x1b[0m";
    const int lowest = LowestUsedRow(c);
    if (completed) {
      AppendMove(frame, c.screen.column, c.screen.row);
    } else if (lowest == 0) {
      AppendMove(frame, 1, 1);
    } else {
      AppendMove(frame, 1, lowest);
      frame += "\r\n";
    }
    device::Write(frame);
    device::Close();
  } else {
    err = device::Write(PlainText(c));
  }
  return err;
}

const Screen& View(const Console& c) { return c.screen; }

}  // namespace platform::console

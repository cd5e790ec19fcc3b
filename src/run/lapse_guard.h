// SPDX-License-Identifier: MIT
// The guard against a mass lapse (--max-lapses): a limit as a count of records or as a share of
// them, and the pass that decides every record as the run would and counts the lapses, so that a
// wrong setting or an old member file restored is refused before anything is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/grouped_decimal.h"
#include "base/status.h"
#include "input/settings.h"
#include "platform/file.h"
#include "rules/calendar.h"

namespace run {

struct LapseLimit {
  bool set = false;
  bool share = false;  // `value` is a percentage of the records, 0 to 100
  int32_t value = 0;   // otherwise a count of records, 0 to 32,767
  // With a share, a count that is within the limit too, whatever share it is (a small board's
  // ordinary night), or -1 for none.
  int32_t or_count = -1;
};

// Reads "50" (a count), "10%" (a share) or "10%,10" (a share or a count, whichever lets more
// through); false for anything else.
bool ParseLapseLimit(std::string_view text, LapseLimit* limit);

// The limit as the operator writes it: "50", "10%" or "10%,10".
std::string LimitText(const LapseLimit& limit);

// True when `lapses` of `records` are within the limit: at the limit is within it.
bool WithinLimit(const LapseLimit& limit, int32_t lapses, int32_t records);

// Decides each of the first `record_count` records of `members` as the run would, reading them
// in pieces, and sets `*lapses` to the number that would lapse. The run's reads position the file
// themselves, so it is left where the last piece ended. Fails with the location of the failed
// positioning or read.
base::Status CountLapses(platform::File& members, int16_t record_count,
                         const input::RunSettings& settings, const rules::Calendar& calendar,
                         int32_t* lapses);

// "1,389 of 2,000 records would lapse, more than --max-lapses 10%" (or "..., within ...").
std::string LapseCountWords(const LapseLimit& limit, int32_t lapses, int32_t records);

// The closing line's text of a refused run, after "lapsekeeper: ".
std::string RefusalWords(const LapseLimit& limit, int32_t lapses, int32_t records);

// The records of the member file and how many of them would lapse tonight.
struct LapseCount {
  int32_t lapses = 0;
  int16_t records = 0;
};

// The guard, a step of the run and of its preview alike, on the member file the run has open:
// counts the records and the lapses into `*count` and, when more would lapse than `limit`
// allows, returns Ending::kRefused with `*refusal` set to the closing line's text. Otherwise Ok,
// or the Status of a failed count or read, or of a member file refused as it is counted.
base::Status GuardAgainstMassLapse(platform::File& members, const input::RunSettings& settings,
                                   const rules::Calendar& calendar, const LapseLimit& limit,
                                   LapseCount* count, std::string* refusal);

}  // namespace run

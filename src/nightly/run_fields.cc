// SPDX-License-Identifier: MIT
#include "nightly/run_fields.h"

#include <algorithm>
#include <cstdio>

#include "input/member_record.h"

namespace nightly {
namespace {

struct FieldSpan {
  RunField field;
  size_t offset;
  size_t size;
};

// From the record's one definition: the level is a 16-bit word, the end date a DOS date-time.
constexpr FieldSpan kRunFields[] = {
    {RunField::kSecurityLevel, input::MemberRecord::kSecurityLevelOffset, 2},
    {RunField::kEndDate, input::MemberRecord::kExpiryOffset, 4},
    {RunField::kLapseBlock, input::MemberRecord::kLapseBlockOffset,
     input::MemberRecord::kLapseBlockSize},
};

std::string_view FieldOf(std::string_view file, size_t record, const FieldSpan& span) {
  return file.substr(record * input::kRecordSize + span.offset, span.size);
}

std::string ValueWords(RunField field, std::string_view bytes) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  char text[64];
  switch (field) {
    case RunField::kSecurityLevel: {
      const auto level = static_cast<int16_t>(byte(0) | byte(1) << 8);
      return std::to_string(level);
    }
    case RunField::kEndDate: {
      // The date word is the high half; 0 means no end date.
      const auto date = static_cast<unsigned>(byte(2) | byte(3) << 8);
      if (date == 0 && byte(0) == 0 && byte(1) == 0) return "none";
      std::snprintf(text, sizeof text, "%04u-%02u-%02u", 1980 + (date >> 9), (date >> 5) & 15,
                    date & 31);
      return text;
    }
    case RunField::kLapseBlock:
      break;
  }
  std::string hex;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(text, sizeof text, "%s%02X", i == 0 ? "" : " ", byte(i));
    hex += text;
  }
  return hex;
}

std::string NameOf(std::string_view file, size_t record) {
  input::MemberRecord whole;
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(record * input::kRecordSize),
              input::kRecordSize, whole.bytes.begin());
  return std::string(input::Name(whole));
}

size_t Records(std::string_view file) { return file.size() / input::kRecordSize; }

// A power cut keeps or loses the pages written since the last sync whole, each on its own, and a
// field may lie across two of them: it then holds, page by page, parts of two values.
constexpr size_t kPageSize = 4096;

// True when the field of `record` in `now` is, in each 4 KiB page of the file it lies in, the
// bytes of `was` or of `night` there: a cut's mixture of the two, not a value of its own.
bool PageByPage(std::string_view now, std::string_view was, std::string_view night, size_t record,
                const FieldSpan& span) {
  const size_t start = record * input::kRecordSize + span.offset;
  size_t at = 0;
  while (at < span.size) {
    const size_t page_end = ((start + at) / kPageSize + 1) * kPageSize - start;
    const size_t size = std::min(span.size, page_end) - at;
    const std::string_view part = now.substr(at, size);
    if (part != was.substr(at, size) && part != night.substr(at, size)) return false;
    at += size;
  }
  return true;
}

void Keep(FieldPlan& plan, std::string_view current, size_t record, const FieldSpan& span) {
  plan.kept.push_back({static_cast<int32_t>(record + 1), NameOf(current, record), span.field,
                       ValueWords(span.field, FieldOf(current, record, span))});
}

void Write(FieldPlan& plan, std::string_view current, size_t record, const FieldSpan& span,
           std::string_view bytes) {
  plan.writes.push_back({record * input::kRecordSize + span.offset, std::string(bytes),
                         static_cast<int32_t>(record + 1), span.field,
                         ValueWords(span.field, bytes),
                         ValueWords(span.field, FieldOf(current, record, span))});
}

}  // namespace

const char* FieldWords(RunField field) {
  switch (field) {
    case RunField::kSecurityLevel:
      return "security level";
    case RunField::kEndDate:
      return "end date";
    case RunField::kLapseBlock:
      return "lapse block";
  }
  return "";
}

std::string WriteWords(const FieldWrite& write, std::string_view name) {
  return "record " + std::to_string(write.record) + " (" + std::string(name) + "): its " +
         FieldWords(write.field) + " " + write.value + ", now " + write.value_now;
}

FieldPlan PlanUndo(std::string_view before, std::string_view after, std::string_view current) {
  FieldPlan plan;
  const size_t records = std::min({Records(before), Records(after), Records(current)});
  for (size_t record = 0; record < records; ++record) {
    for (const FieldSpan& span : kRunFields) {
      const std::string_view was = FieldOf(before, record, span);
      const std::string_view night = FieldOf(after, record, span);
      const std::string_view now = FieldOf(current, record, span);
      if (was == night || now == was) continue;
      // The night's value, or a cut of an earlier undo's write of it: part of it put back.
      if (now == night || PageByPage(now, night, was, record, span)) {
        Write(plan, current, record, span, was);
      } else {
        Keep(plan, current, record, span);
      }
    }
  }
  return plan;
}

FieldPlan PlanFinish(std::string_view before, std::string_view whole, std::string_view current) {
  FieldPlan plan;
  const size_t records = std::min({Records(before), Records(whole), Records(current)});
  for (size_t record = 0; record < records; ++record) {
    for (const FieldSpan& span : kRunFields) {
      const std::string_view night = FieldOf(whole, record, span);
      const std::string_view now = FieldOf(current, record, span);
      if (now == night) continue;
      if (PageByPage(now, FieldOf(before, record, span), night, record, span)) {
        Write(plan, current, record, span, night);
      } else {
        Keep(plan, current, record, span);
      }
    }
  }
  return plan;
}

}  // namespace nightly

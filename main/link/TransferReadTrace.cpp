/*
 * Turns the cable link's block-read events into transfer window text. Labels are overwritten with
 * the latest step, request, state or remaining budget, while missing bytes, checksums and stored
 * blocks add lines to the event log. Flash and clock reads report differently, and some events
 * show for one kind only: Started for flash, Attempt and NextChunk for clock.
 */
#include "main/link/TransferReadTrace.h"

#include <string>

namespace vorn {

void TransferReadTrace::Started(ReadKind kind) {
  if (kind == ReadKind::Flash) trace_.SetText(TransferLabel::StepLabel, "ReadFLASH1");
}

void TransferReadTrace::Attempt(ReadKind kind, int chunk) {
  if (kind == ReadKind::Clock) {
    trace_.SetText(TransferLabel::RequestLabel, "RTS TekCount=" + std::to_string(chunk));
  }
}

// For flash the remaining session budget goes to the restart label; for clock the state label says
// a request is going out.
void TransferReadTrace::Sending(ReadKind kind, int chunk, int budget) {
  if (kind == ReadKind::Flash) {
    trace_.SetText(TransferLabel::RestartLabel, std::to_string(budget));
    trace_.SetText(TransferLabel::RequestLabel, "ReadFlash TekCount=" + std::to_string(chunk));
  } else {
    trace_.SetText(TransferLabel::StateLabel, "Отправляю запрос на получение RTS");
    trace_.SetText(TransferLabel::RequestLabel, "RTS TekCount:=" + std::to_string(chunk));
  }
}

void TransferReadTrace::ByteMissing(ReadKind kind) {
  trace_.AddLine(TransferList::EventLog,
                 kind == ReadKind::Flash ? "Нет данных ReadFlash" : "Нет данных с RTS");
}

void TransferReadTrace::ReplyChecked(ReadKind kind, uint16_t sent, uint16_t crc, int received) {
  trace_.AddLine(TransferList::EventLog,
                 std::string(kind == ReadKind::Flash ? "Fl ICRC=" : "RTS ICRC=") +
                     std::to_string(sent) + " CRC=" + std::to_string(crc) +
                     " TI=" + std::to_string(received));
}

void TransferReadTrace::Stored(ReadKind kind, int before, int after) {
  // A flash block is reported by where it started, a clock block by where
  // the read stands now.
  if (kind == ReadKind::Flash) {
    // For a block that took bytes [256, 512), flash logs 255 and a clock read logs 511.
    const std::string last = std::to_string(before - 1);
    trace_.AddLine(TransferList::EventLog, "Flash OK байт=" + last);
    trace_.SetText(TransferLabel::StateLabel, "Получены данные Flash байт=" + last);
  } else {
    const std::string last = std::to_string(after - 1);
    trace_.AddLine(TransferList::EventLog, "RTS OK байт=" + last);
    trace_.SetText(TransferLabel::StateLabel, "Получены данные RTS байт=" + last);
  }
}

void TransferReadTrace::NextChunk(ReadKind kind, int chunk) {
  if (kind == ReadKind::Clock) {
    trace_.SetText(TransferLabel::RequestLabel, "TekCount:=" + std::to_string(chunk));
  }
}

// A flash failure only changes labels; a clock failure also adds an event log line.
void TransferReadTrace::Failed(ReadKind kind, int chunk) {
  if (kind == ReadKind::Flash) {
    trace_.SetText(TransferLabel::StateLabel,
                   "Flash ошибка проверки контрольной суммы ICRC <> CRC");
    trace_.SetText(TransferLabel::RequestLabel, "Flash TekCount:=" + std::to_string(chunk));
  } else {
    trace_.AddLine(TransferList::EventLog, "RTS ICRC <> CRC");
    trace_.SetText(TransferLabel::StateLabel, "RTS ошибка проверки контрольной суммы ICRC <> CRC");
  }
}

}  // namespace vorn

/*
 * Wraps another transport and forwards each call unless the shared state marks the line unplugged.
 * Once unplugged, calls report failure as -1, false or 0 errors, and Fault returns an I/O error
 * text. Dead latches, so the first call after unplugging ends this instance for good, while a new
 * transport over the same state still sees the flag.
 */
#include "testing/FlakyTransport.h"

namespace vorn {

bool FlakyTransport::Dead() {
  if (state_->unplugged) dead_ = true;
  return dead_;
}

std::string FlakyTransport::Fault() { return Dead() ? "Input/output error" : inner_->Fault(); }

bool FlakyTransport::ApplySettings(const LineSettings& settings) {
  // Fails before the inner transport is touched, so the inner line keeps its previous settings.
  if (Dead() || settings.baud == state_->refusedBaud) return false;
  return inner_->ApplySettings(settings);
}

int FlakyTransport::InputQueued() { return Dead() ? -1 : inner_->InputQueued(); }
int FlakyTransport::OutputQueued() { return Dead() ? -1 : inner_->OutputQueued(); }
bool FlakyTransport::WaitInput(int64_t timeoutMs) {
  return !Dead() && inner_->WaitInput(timeoutMs);
}
bool FlakyTransport::WaitOutputDrained(int64_t timeoutMs) {
  return !Dead() && inner_->WaitOutputDrained(timeoutMs);
}
int FlakyTransport::Read(uint8_t* buf, int n) { return Dead() ? -1 : inner_->Read(buf, n); }
int FlakyTransport::Write(const uint8_t* buf, int n) { return Dead() ? -1 : inner_->Write(buf, n); }
bool FlakyTransport::SetDtr(bool on) { return !Dead() && inner_->SetDtr(on); }
bool FlakyTransport::SetRts(bool on) { return !Dead() && inner_->SetRts(on); }
ModemLines FlakyTransport::GetModemLines() { return inner_->GetModemLines(); }
uint16_t FlakyTransport::TakeLineErrors() { return Dead() ? 0 : inner_->TakeLineErrors(); }
bool FlakyTransport::FlushInput() { return !Dead() && inner_->FlushInput(); }

}  // namespace vorn

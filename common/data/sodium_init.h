#pragma once
// Internal: libsodium must be started before any of its calls.

namespace data {

void requireSodium();  // kProviderFailure when libsodium cannot start

}  // namespace data

#pragma once

// The client profiles that the library treats apart from the others.
inline constexpr const char* kInternetProfile = "profile-internet";
inline constexpr const char* kTolvProfile = "profileTolv";  // the multi-link estimator's

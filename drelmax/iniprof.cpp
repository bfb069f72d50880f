// CIniProfile: every method turns its arguments into texts (Load) and ends
// in the platform's private-profile calls on the bare file name.
#include "drelmax/iniprof.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/afx/app.h"
#include "platform/win/module.h"
#include "platform/win/profile.h"

namespace {

// Resolves names given as text or string id, then reads or writes the setting. A name that fails
// to load stops GetString and the writers, while GetInt carries on with an empty one.
constexpr int kIdBuffer = 30;

}  // namespace

// Clears out first, so a failure leaves it empty. Empty text counts as loaded; null text does not.
bool CIniProfile::Load(Arg arg, std::string* out) {
  out->clear();
  if (arg.is_text) {
    if (arg.text == nullptr) return false;
    *out = arg.text;
    return true;
  }
  if (arg.id == 0) return false;
  char buf[kIdBuffer] = {};
  // LoadString cuts a longer resource to fit: 35 characters become 29 and the ending zero.
  if (LoadString(AfxGetResourceHandle(), arg.id, buf, kIdBuffer) <= 0) return false;
  *out = buf;
  return true;
}

int CIniProfile::GetInt(Arg file, Arg section, Arg key, int def) const {
  std::string f, s, k;
  Load(file, &f);
  Load(section, &s);
  Load(key, &k);
  return static_cast<int>(GetPrivateProfileInt(s.c_str(), k.c_str(), def, f.c_str()));
}

int CIniProfile::GetString(Arg file, Arg section, Arg key, Arg def, char* buf, int size) const {
  if (buf == nullptr || size <= 0 || !AfxGetInstanceHandle()) return 0;
  std::string d;
  Load(def, &d);
  // A size of 10 leaves room for nine characters and the zero.
  const std::size_t n = std::min(d.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buf, d.data(), n);
  buf[n] = '\0';
  std::string f, s, k;
  if (!Load(section, &s) || !Load(key, &k) || !Load(file, &f)) return static_cast<int>(std::strlen(buf));
  return static_cast<int>(
      GetPrivateProfileString(s.c_str(), k.c_str(), d.c_str(), buf, static_cast<DWORD>(size), f.c_str()));
}

BOOL CIniProfile::WriteString(Arg section, Arg key, const char* value, Arg file) const {
  if (!AfxGetInstanceHandle()) return FALSE;
  std::string f, s, k;
  // Null names stop here, so a null key cannot reach the platform, where it would delete the
  // section.
  if (!Load(section, &s) || !Load(key, &k) || !Load(file, &f)) return FALSE;
  return WritePrivateProfileString(s.c_str(), k.c_str(), value, f.c_str());
}

BOOL CIniProfile::WriteInt(Arg section, Arg key, int value, Arg file) const {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return WriteString(section, key, text, file);
}

// Does nothing for as long as it runs. scripts/test-windows.sh starts it before
// the tests and ends it with the Wine server (wineserver -k): while a Windows
// process lives, Wine keeps its server and background services up, so each test
// program starts quickly and none of them starts those services itself.

#include <windows.h>

int main() {
  Sleep(INFINITE);
  return 0;
}

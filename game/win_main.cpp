// The program's entry: the game object is built, launched and run inside
// one handler for the error numbers the simulation's checks throw.
#include <cstdio>

#include "game/game_app.h"

namespace {

int Fail(long n) {
  // The process keeps only the low 8 bits of its exit code; the whole
  // number goes to stderr first.
  std::fprintf(stderr, "ERROR %ld\n", n);
  return static_cast<int>(n);
}

}  // namespace

INT WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, INT) {
  // Nothing is torn down after a throw: no hook runs and the window size is
  // not saved.
  GameApp app;
  try {
    if (FAILED(app.Launch(hInstance))) return 0;
    return app.RunLoop();
  } catch (long n) {
    return Fail(n);
  } catch (int n) {
    return Fail(n);
  } catch (short n) {
    return Fail(n);
  } catch (signed char n) {
    return Fail(n);
  } catch (char n) {
    return Fail(static_cast<signed char>(n));
  } catch (...) {
    return 1;
  }
}

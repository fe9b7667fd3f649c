// The game's sounds, synthesised in code at 44100 Hz: small additive and subtractive recipes
// (swept sines, filtered noise, a plucked string, bell partials) mixed in float and normalised
// to 16 bits. Every recipe is deterministic: noise comes from a fixed-seed generator per clip,
// so a clip is the same bytes on every run and every machine.
#include "scenes/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace content {
namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

using Buf = std::vector<float>;

int samplesFor(double seconds) { return static_cast<int>(seconds * kRate + 0.5); }
Buf silence(double seconds) { return Buf(static_cast<std::size_t>(samplesFor(seconds)), 0.0f); }

/// White noise in [-1, 1] from xorshift32; each clip seeds its own.
struct Noise {
  std::uint32_t s;
  explicit Noise(std::uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s) / 2147483648.0f - 1.0f;
  }
  float unit() { return 0.5f * (next() + 1.0f); }  // [0, 1]
};

double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

/// A sine oscillator by rotation (no sin() per sample): bells and the menu tune have many
/// seconds of held tones, and the clips are made while "Play" loads.
struct Osc {
  double c = 0, s = 0, cw = 1, sw = 0;
  explicit Osc(double hz) : c(1), s(0), cw(std::cos(kTau * hz / kRate)), sw(std::sin(kTau * hz / kRate)) {}
  float next() {
    float out = float(s);
    double c2 = c * cw - s * sw;
    s = s * cw + c * sw;
    c = c2;
    return out;
  }
};

/// Attack (linear) then exponential decay with time constant `decay`; `t` from the note's start.
double envAD(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

/// Phase (cycles) of a tone that glides exponentially from f0 to f1 with time constant `glide`.
double glidePhase(double t, double f0, double f1, double glide) {
  if (glide <= 0) return f1 * t;
  return f1 * t + (f0 - f1) * glide * (1.0 - std::exp(-t / glide));
}

/// Gain of the last 5 ms of a segment of n samples: every segment ends at zero, never with a
/// cut that would click.
float segmentEnd(int k, int n) {
  const int fade = 220;
  return k + fade < n ? 1.0f : float(n - k) / float(fade);
}

/// A swept sine with an attack-decay envelope, added at `start` for `length` seconds.
struct Sweep {
  double f0 = 440, f1 = 440, glide = 0;
  double attack = 0.002, decay = 0.1;
  float amp = 1;
};
void addSweep(Buf& b, double start, double length, const Sweep& s) {
  int i0 = samplesFor(start), n = std::min(samplesFor(length), static_cast<int>(b.size()) - i0);
  if (s.f0 == s.f1 || s.glide <= 0) {
    // A steady tone: rotation oscillator and a multiplied decay, no transcendental per sample.
    Osc osc(s.f1);
    const int attack = std::max(1, samplesFor(s.attack));
    const double fall = std::exp(-1.0 / (s.decay * kRate));
    double d = 1;
    for (int k = 0; k < n; ++k) {
      double e = k < attack ? double(k) / attack : (d *= fall);
      b[i0 + k] += s.amp * segmentEnd(k, n) * float(e) * osc.next();
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    double t = double(k) / kRate;
    b[i0 + k] += s.amp * segmentEnd(k, n) *
                 float(envAD(t, s.attack, s.decay) * std::sin(kTau * glidePhase(t, s.f0, s.f1, s.glide)));
  }
}

/// Partials of a struck bar or bell: frequency ratios, amplitudes and decay times.
struct Partial {
  double ratio;
  float amp;
  double decay;
};
void addBell(Buf& b, double start, double f, const std::vector<Partial>& partials, float amp,
             double length, double attack = 0.0015, double detuneHz = 0) {
  for (const Partial& p : partials) {
    addSweep(b, start, length, {f * p.ratio, f * p.ratio, 0, attack, p.decay, amp * p.amp});
    if (detuneHz != 0)  // a second, slightly detuned copy: a slow beating shimmer
      addSweep(b, start, length,
               {f * p.ratio + detuneHz, f * p.ratio + detuneHz, 0, attack, p.decay, amp * p.amp * 0.5f});
  }
}

/// Biquad band-pass (constant peak gain), coefficients recomputable per sample for sweeps.
struct BandPass {
  double b0 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void set(double f, double q) {
    double w = kTau * std::clamp(f, 20.0, kRate * 0.45) / kRate;
    double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2 * std::cos(w) / a0;
    a2 = (1 - alpha) / a0;
  }
  float run(float x) {
    double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return float(y);
  }
};

/// One-pole low-pass and high-pass.
struct OnePole {
  double a = 0, z = 0;
  void set(double f) { a = std::exp(-kTau * f / kRate); }
  float low(float x) { return float(z = (1 - a) * x + a * z); }
  float high(float x) { return x - low(x); }
};

/// Filtered noise with an envelope. `fromHz`/`toHz` sweep the band-pass centre exponentially
/// over the length; `q` its sharpness; highPassHz > 0 adds a high-pass after it instead.
struct NoiseHit {
  double fromHz = 1000, toHz = 1000, q = 1;
  double attack = 0.001, decay = 0.05;
  float amp = 1;
  double highPassHz = 0;  // 0: band-pass only
  bool bandPass = true;
};
void addNoise(Buf& b, double start, double length, const NoiseHit& h, Noise& rng) {
  int i0 = samplesFor(start), n = samplesFor(length);
  BandPass bp;
  OnePole hp;
  if (h.highPassHz > 0) hp.set(h.highPassHz);
  for (int k = 0; k < n && i0 + k < static_cast<int>(b.size()); ++k) {
    double t = double(k) / kRate;
    float x = rng.next();
    if (h.bandPass) {
      if ((k & 31) == 0) bp.set(h.fromHz * std::pow(h.toHz / h.fromHz, t / length), h.q);
      x = bp.run(x);
    }
    if (h.highPassHz > 0) x = hp.high(x);
    b[i0 + k] += h.amp * segmentEnd(k, n) * float(envAD(t, h.attack, h.decay)) * x;
  }
}

/// A plucked string (Karplus-Strong): a noise burst circulating in a delay line whose averaging
/// feedback softens it. `brightness` 0..1 sets the burst's colour, `sustain` the feedback.
void addPluck(Buf& b, double start, double length, double f, float amp, double sustain,
              double brightness, Noise& rng) {
  int period = std::max(2, static_cast<int>(kRate / f + 0.5));
  std::vector<float> line(static_cast<std::size_t>(period));
  OnePole lp;
  lp.set(300 + 8000 * brightness);
  for (float& v : line) v = lp.low(rng.next());
  int i0 = samplesFor(start), n = samplesFor(length);
  float prev = 0;
  for (int k = 0; k < n && i0 + k < static_cast<int>(b.size()); ++k) {
    std::size_t j = static_cast<std::size_t>(k % period);
    float cur = line[j];
    line[j] = float(sustain) * 0.5f * (cur + prev);
    prev = cur;
    double t = double(k) / kRate;
    b[i0 + k] += amp * segmentEnd(k, n) * cur * float(std::min(1.0, t / 0.0015));
  }
}

/// Short fades at both ends (no clicks), then one gain for the whole clip: the loudest sample
/// at `peak` of full scale, unless that would make the clip's loudest 50 ms louder than
/// `loudness` (an RMS share of full scale), so that sustained sounds do not drown short ones.
/// Then 16-bit samples.
engine::ClipRef finish(std::string name, Buf b, float peak = 0.89f, double fadeIn = 0.0015,
                       double fadeOut = 0.012, double loudness = 0.3) {
  int n = static_cast<int>(b.size());
  int in = std::min(n, samplesFor(fadeIn)), out = std::min(n, samplesFor(fadeOut));
  for (int i = 0; i < in; ++i) b[i] *= float(i) / float(in);
  for (int i = 0; i < out; ++i) {
    float x = float(i) / float(out);
    b[n - 1 - i] *= x * x;
  }
  float top = 0;
  for (float v : b) top = std::max(top, std::fabs(v));
  const int window = samplesFor(0.05), hop = samplesFor(0.01);
  double loudest = 0;
  for (int from = 0; from + window <= n; from += hop) {
    double sum = 0;
    for (int i = from; i < from + window; ++i) sum += double(b[i]) * b[i];
    loudest = std::max(loudest, std::sqrt(sum / window));
  }
  double gain = top > 0 ? peak / top : 0;
  if (loudest * gain > loudness) gain = loudness / loudest;
  auto clip = std::make_shared<engine::Clip>();
  clip->name = std::move(name);
  clip->sampleRate = kRate;
  clip->samples.reserve(b.size());
  for (float v : b) {
    double s = std::clamp(v * gain, -1.0, 1.0) * 32767.0;
    clip->samples.push_back(static_cast<std::int16_t>(std::lround(s)));
  }
  return clip;
}

// --- the recipes -------------------------------------------------------------------------

// A clean struck-metal ding: the partials of a small bell.
const std::vector<Partial> kBell = {{1.0, 1.0f, 0.45}, {2.0, 0.35f, 0.28}, {2.76, 0.22f, 0.16},
                                    {5.4, 0.08f, 0.07}};

engine::ClipRef headShot() {
  Noise rng(0x4EAD);
  Buf b = silence(1.2);
  // The thunk of the arrow going in: a falling low sine and a dull burst.
  addSweep(b, 0, 0.3, {170, 52, 0.035, 0.001, 0.075, 1.0f});
  addNoise(b, 0, 0.12, {1400, 300, 0.8, 0.0005, 0.022, 0.9f}, rng);
  // The reward: a bright ding a hair later, a fifth above it a moment after.
  addBell(b, 0.035, midiHz(88), kBell, 0.55f, 1.165, 0.0015, 2.5);  // E6
  addBell(b, 0.105, midiHz(95), kBell, 0.3f, 1.095, 0.0015, 3.0);   // B6
  return finish("HeadShot-Audio", std::move(b), 0.89f, 0.0015, 0.25);
}

/// The player is struck: a punch and a short voiced "uh" (a buzzy glottal tone through two
/// vowel formants).
engine::ClipRef playerHurt() {
  Noise rng(0x0001);
  Buf b = silence(0.42);
  addSweep(b, 0, 0.25, {130, 48, 0.04, 0.001, 0.08, 0.9f});
  addNoise(b, 0, 0.1, {900, 500, 1.0, 0.0005, 0.025, 0.7f}, rng);
  Buf voice = silence(0.4);
  BandPass f1, f2;
  f1.set(650, 5);
  f2.set(1150, 6);
  OnePole soft;
  soft.set(2500);
  double phase = 0;
  const int n = static_cast<int>(voice.size());
  for (int k = 0; k < n; ++k) {
    double t = double(k) / kRate;
    double f = 175 - 65 * std::min(1.0, t / 0.25);  // the voice falls
    phase += f / kRate;
    float saw = soft.low(float(2.0 * (phase - std::floor(phase)) - 1.0));
    float x = f1.run(saw) + 0.6f * f2.run(saw);
    voice[k] = x * segmentEnd(k, n) * float(envAD(t - 0.012, 0.02, 0.09));
  }
  for (std::size_t k = 0; k < voice.size(); ++k) b[k] += 2.2f * voice[k];
  return finish("Hit-Audio-1", std::move(b));
}

/// An arrow into flesh: a low thump, a wet squelch whose band falls, and (for some) a crack.
struct ThudRecipe {
  std::uint32_t seed;
  double thumpFrom, thumpTo, thumpDecay;
  double squelchFrom, squelchTo, squelchDecay;
  float crack;
};
engine::ClipRef fleshThud(const char* name, const ThudRecipe& r) {
  Noise rng(r.seed);
  Buf b = silence(0.32);
  addSweep(b, 0, 0.3, {r.thumpFrom, r.thumpTo, 0.03, 0.001, r.thumpDecay, 1.0f});
  addNoise(b, 0.004, 0.25, {r.squelchFrom, r.squelchTo, 2.2, 0.004, r.squelchDecay, 1.6f}, rng);
  addNoise(b, 0, 0.2, {600, 250, 0.7, 0.0008, 0.03, 0.6f}, rng);
  if (r.crack > 0) {
    NoiseHit crack;
    crack.bandPass = false;
    crack.highPassHz = 3000;
    crack.attack = 0.0003;
    crack.decay = 0.004;
    crack.amp = r.crack;
    addNoise(b, 0, 0.03, crack, rng);
  }
  return finish(name, std::move(b));
}

/// The bow: a low plucked string and the swish of the arrow leaving.
engine::ClipRef arrowShot() {
  Noise rng(0xA110);
  Buf b = silence(0.6);
  addPluck(b, 0, 0.45, 123, 0.9f, 0.993, 0.55, rng);
  addPluck(b, 0, 0.3, 246.5, 0.25f, 0.985, 0.8, rng);
  addSweep(b, 0, 0.2, {95, 70, 0.05, 0.001, 0.045, 0.5f});  // the string's knock on the bow
  addNoise(b, 0.02, 0.5, {700, 2600, 1.6, 0.06, 0.11, 1.5f}, rng);  // whoosh
  // Fade the string out over the clip's end so the tail meets silence.
  for (std::size_t k = 0; k < b.size(); ++k) {
    double t = double(k) / kRate;
    if (t > 0.3) b[k] *= float(std::max(0.0, 1.0 - (t - 0.3) / 0.3));
  }
  return finish("Arrow-Audio", std::move(b));
}

/// An arrow into rock or hard earth: a sharp tick, a dull thud, scattered grit.
engine::ClipRef rockHit() {
  Noise rng(0x0C4);
  Buf b = silence(0.38);
  NoiseHit tick;
  tick.bandPass = false;
  tick.highPassHz = 2500;
  tick.attack = 0.0002;
  tick.decay = 0.0035;
  tick.amp = 1.2f;
  addNoise(b, 0, 0.03, tick, rng);
  addNoise(b, 0, 0.3, {500, 180, 0.9, 0.0008, 0.05, 1.3f}, rng);
  addSweep(b, 0, 0.25, {95, 50, 0.03, 0.001, 0.06, 0.7f});
  double at = 0.012;
  for (int g = 0; g < 14; ++g) {  // grit falling away
    at += 0.006 + 0.02 * rng.unit();
    double f = 1800 + 3500 * rng.unit();
    addNoise(b, at, 0.02, {f, f, 3.0, 0.0003, 0.004, 0.9f * float(std::exp(-at / 0.09))}, rng);
  }
  return finish("Rock-Audio", std::move(b));
}

/// A coin: two quick bright notes, the second ringing.
engine::ClipRef coin() {
  Buf b = silence(0.75);
  const std::vector<Partial> bright = {{1, 1.0f, 0.25}, {2, 0.3f, 0.15}, {3, 0.14f, 0.09},
                                       {4, 0.06f, 0.05}};
  addBell(b, 0, midiHz(83), bright, 0.8f, 0.075, 0.001);  // B5, cut short by the next
  for (int k = samplesFor(0.06); k < samplesFor(0.075); ++k)
    b[k] *= float(1.0 - double(k - samplesFor(0.06)) / samplesFor(0.015));
  addBell(b, 0.07, midiHz(88), bright, 0.9f, 0.68, 0.002);  // E6
  return finish("Coin-Audio", std::move(b), 0.89f, 0.0015, 0.15);
}

/// A balloon popping: a very short bright crack with a little body and rubber flap.
engine::ClipRef balloonPop() {
  Noise rng(0xBA11);
  Buf b = silence(0.22);
  NoiseHit crack;
  crack.bandPass = false;
  crack.highPassHz = 400;
  crack.attack = 0.0002;
  crack.decay = 0.011;
  crack.amp = 1.0f;
  addNoise(b, 0, 0.12, crack, rng);
  addSweep(b, 0, 0.12, {190, 70, 0.015, 0.0005, 0.025, 0.45f});
  addNoise(b, 0.006, 0.15, {1600, 700, 2.0, 0.002, 0.035, 0.8f}, rng);
  return finish("Balloon-Audio", std::move(b));
}

/// A soft, warm tone (sine with a little of the next harmonics) for melodic cues.
void addSoftNote(Buf& b, double start, double length, double f, float amp, double decay,
                 double attack = 0.004) {
  addSweep(b, start, length, {f, f, 0, attack, decay, amp});
  addSweep(b, start, length, {2 * f, 2 * f, 0, attack, decay * 0.6, amp * 0.28f});
  addSweep(b, start, length, {3 * f, 3 * f, 0, attack, decay * 0.4, amp * 0.1f});
}

/// Life refilled: a rising major arpeggio that rings out with a sparkle on top.
engine::ClipRef lifeUp() {
  Buf b = silence(1.3);
  const double notes[] = {72, 76, 79, 84};  // C5 E5 G5 C6
  for (int i = 0; i < 4; ++i)
    addSoftNote(b, 0.085 * i, 1.3 - 0.085 * i, midiHz(notes[i]), i == 3 ? 0.7f : 0.5f,
                i == 3 ? 0.38 : 0.22);
  addBell(b, 0.255, midiHz(96), kBell, 0.18f, 1.0, 0.003, 4.0);  // C7 sparkle
  return finish("Life-Audio", std::move(b), 0.89f, 0.0015, 0.25);
}

/// The shield going up: a rising, trembling chord with sparkles and a breath of air.
engine::ClipRef shieldUp() {
  Noise rng(0x5417);
  Buf b = silence(0.95);
  const double base[] = {330, 495, 660, 990};
  for (int v = 0; v < 4; ++v) {
    double phase = 0;
    for (std::size_t k = 0; k < b.size(); ++k) {
      double t = double(k) / kRate;
      double f = base[v] * (1.0 + 0.9 * (1.0 - std::exp(-t / 0.22)));
      phase += f / kRate;
      double trem = 0.75 + 0.25 * std::sin(kTau * 11.0 * t + v);
      double env = std::min(1.0, t / 0.07) * std::exp(-std::max(0.0, t - 0.12) / 0.28);
      b[k] += float(0.3 / (1 + v * 0.5) * env * trem * std::sin(kTau * phase));
    }
  }
  for (int s = 0; s < 10; ++s) {
    double at = 0.08 + 0.6 * s / 10.0 + 0.03 * rng.unit();
    double f = 2400 + 2600 * rng.unit();
    addSweep(b, at, 0.2, {f, f, 0, 0.002, 0.05, 0.12f});
  }
  addNoise(b, 0, 0.9, {2000, 6000, 1.2, 0.12, 0.2, 0.25f}, rng);
  return finish("Shield-Audio2", std::move(b));
}

/// An arrow glancing off the shield: an inharmonic metal clang and a falling ricochet whistle.
engine::ClipRef shieldGlance() {
  Noise rng(0x61A);
  Buf b = silence(0.75);
  const std::vector<Partial> metal = {{1.0, 1.0f, 0.35}, {2.32, 0.7f, 0.28}, {3.86, 0.45f, 0.2},
                                      {5.12, 0.3f, 0.13}, {6.9, 0.18f, 0.08}};
  addBell(b, 0, 880, metal, 0.5f, 0.75, 0.0008, 3.5);
  NoiseHit click;
  click.bandPass = false;
  click.highPassHz = 3500;
  click.attack = 0.0002;
  click.decay = 0.003;
  click.amp = 0.8f;
  addNoise(b, 0, 0.02, click, rng);
  addSweep(b, 0.02, 0.35, {3200, 1400, 0.12, 0.01, 0.12, 0.18f});
  return finish("Shield-Audio", std::move(b));
}

/// A purchase: the "ka" of a till, then a bright "ching" chord and a jingle of coins.
engine::ClipRef buy() {
  Noise rng(0xB0B);
  Buf b = silence(1.1);
  addNoise(b, 0, 0.08, {2500, 1800, 1.5, 0.0005, 0.018, 1.0f}, rng);
  addSweep(b, 0, 0.08, {320, 160, 0.01, 0.0005, 0.015, 0.5f});
  addBell(b, 0.06, midiHz(96), kBell, 0.5f, 1.04, 0.0015, 3.0);   // C7
  addBell(b, 0.06, midiHz(100), kBell, 0.4f, 1.04, 0.0015, 3.0);  // E7
  for (int j = 0; j < 7; ++j) {
    double at = 0.1 + 0.045 * j + 0.015 * rng.unit();
    double f = 3000 + 2500 * rng.unit();
    addSweep(b, at, 0.15, {f, f, 0, 0.001, 0.03, 0.15f * float(1.0 - j / 9.0)});
  }
  return finish("Buy-Audio", std::move(b), 0.89f, 0.0015, 0.25);
}

// --- the menu tune -----------------------------------------------------------------------

/// Envelope by the sample: linear attack, exponential decay toward a sustain share, linear
/// release after `gate` seconds.
struct GateEnv {
  int attack, gate, release;
  double sustain, fall, d = 1;
  int k = 0;
  GateEnv(double attackS, double decayS, double sustainShare, double gateS, double releaseS)
      : attack(std::max(1, samplesFor(attackS))), gate(samplesFor(gateS)),
        release(std::max(1, samplesFor(releaseS))), sustain(sustainShare),
        fall(std::exp(-1.0 / (decayS * kRate))) {}
  float next() {
    double e;
    if (k < attack) {
      e = double(k) / attack;
    } else {
      e = sustain + (1 - sustain) * d;
      d *= fall;
    }
    if (k > gate) e *= std::max(0.0, 1.0 - double(k - gate) / release);
    ++k;
    return float(e);
  }
};

/// A cheerful folk tune in D major, 8 bars of 4/4 at 150 beats a minute (12.8 s). Every voice
/// is written into the loop buffer modulo its length, so notes that ring past the end sound on
/// at the start: the clip is exactly periodic and loops without a seam.
class Loop {
 public:
  static constexpr double kBeat = 0.4;
  static constexpr int kBars = 8;
  Loop() : buf_(static_cast<std::size_t>(samplesFor(kBeat * 4 * kBars)), 0.0f) {}

  /// Adds `voice()` sample by sample for `seconds` from `start`, wrapping round the loop. The
  /// voice is called once per sample, in order, so it may keep running state.
  template <class F>
  void add(double start, double seconds, F&& voice) {
    const std::size_t n = buf_.size();
    std::size_t i = static_cast<std::size_t>(samplesFor(start)) % n;
    for (int k = samplesFor(seconds); k > 0; --k) {
      buf_[i] += voice();
      if (++i == n) i = 0;
    }
  }
  Buf& buffer() { return buf_; }

 private:
  Buf buf_;
};

engine::ClipRef menuTune() {
  Loop loop;
  const double beat = Loop::kBeat;
  Noise rng(0x3E7);

  // Chords, one a bar: D, Bm, G, A, twice. Roots as MIDI notes in the bass octave.
  const int roots[Loop::kBars] = {50, 47, 43, 45, 50, 47, 43, 45};
  const int thirds[Loop::kBars] = {4, 3, 4, 4, 4, 3, 4, 4};

  // Melody: (beat, length in beats, MIDI note). The last bar leads back into the first.
  struct Note {
    double at, len;
    int midi;
  };
  const Note melody[] = {
      {0, 1, 69},     {1, .5, 66},    {1.5, .5, 69},  {2, 1, 74},     {3, .5, 73},   {3.5, .5, 74},
      {4, 1.5, 78},   {5.5, .5, 76},  {6, 1, 74},     {7, 1, 71},     {8, .5, 74},   {8.5, .5, 71},
      {9, 1, 67},     {10, .5, 71},   {10.5, .5, 74}, {11, 1, 79},    {12, 1, 78},   {13, 1, 76},
      {14, 1, 73},    {15, 1, 69},    {16, .5, 69},   {16.5, .5, 74}, {17, 1, 78},   {18, .5, 76},
      {18.5, .5, 78}, {19, 1, 81},    {20, 1, 78},    {21, 1, 74},    {22, .5, 76},  {22.5, .5, 74},
      {23, 1, 71},    {24, 1, 67},    {25, 1, 71},    {26, 1, 74},    {27, .5, 76},  {27.5, .5, 74},
      {28, 1, 73},    {29, 1, 76},    {30, 2, 69},
  };

  // Lead: a mellow plucked tone (a little like a lute); its echo is added below.
  Loop lead;
  for (const Note& n : melody) {
    double f = midiHz(n.midi), gate = n.len * beat * 0.92;
    Osc o1(f), o2(2 * f), o3(3 * f);
    GateEnv env(0.006, 0.28, 0.35, gate, 0.2);
    double d2 = 1, d3 = 1;
    const double k2 = std::exp(-1.0 / (0.12 * kRate)), k3 = std::exp(-1.0 / (0.06 * kRate));
    lead.add(n.at * beat, gate + 0.25, [=]() mutable {
      float v = o1.next() + 0.35f * float(d2) * o2.next() + 0.12f * float(d3) * o3.next();
      d2 *= k2, d3 *= k3;
      return 0.30f * env.next() * v;
    });
  }
  {
    // The echo, three eighths behind, wraps round the loop too.
    const Buf& l = lead.buffer();
    const std::size_t n = l.size(), d = static_cast<std::size_t>(samplesFor(beat * 1.5));
    Buf& out = loop.buffer();
    for (std::size_t i = 0; i < n; ++i) out[i] += l[i] + 0.28f * l[(i + n - d) % n];
  }

  for (int bar = 0; bar < Loop::kBars; ++bar) {
    const double t0 = bar * 4 * beat;
    const int root = roots[bar];
    // Bass: root, a push on the and of two, the fifth, the octave.
    const struct {
      double at, len;
      int offset;
    } bass[] = {{0, 1.4, 0}, {1.5, 0.45, 0}, {2, 0.9, 7}, {3, 0.9, 12}};
    for (const auto& n : bass) {
      double f = midiHz(root + n.offset), gate = n.len * beat;
      Osc o1(f), o2(2 * f), o3(3 * f);
      GateEnv env(0.008, 0.35, 0.5, gate, 0.08);
      loop.add(t0 + n.at * beat, gate + 0.1, [=]() mutable {
        return 0.30f * env.next() * (o1.next() + 0.3f * o2.next() + 0.08f * o3.next());
      });
    }
    // Pad: the triad held through the bar, two slightly detuned soft voices per note.
    const int pad[3] = {root + 12, root + 12 + thirds[bar], root + 19};
    for (int p : pad) {
      double f = midiHz(p), gate = 4 * beat;
      Osc a(f * 0.9985), b(f * 1.0015), a3(3 * f * 0.9985), b3(3 * f * 1.0015);
      GateEnv env(0.25, 1.0, 0.8, gate, 0.35);
      loop.add(t0, gate + 0.35, [=]() mutable {
        return 0.045f * env.next() * (a.next() + b.next() + (a3.next() + b3.next()) / 9.0f);
      });
    }
    // Harp: quiet rising and falling eighths of the chord an octave up.
    const int third = 12 + thirds[bar];
    const int arp[8] = {0, 7, 12, third, 19, third, 12, 7};
    for (int i = 0; i < 8; ++i) {
      Osc o(midiHz(root + 12 + arp[i]));
      GateEnv env(0.003, 0.12, 0.0, 0.45, 0.05);
      loop.add(t0 + i * 0.5 * beat, 0.5, [=]() mutable { return 0.07f * env.next() * o.next(); });
    }
    // Drums: a soft kick on one and three (and a pickup on four of every fourth bar), a tick
    // on every off-beat, a brush on two and four.
    for (int b = 0; b < 4; ++b) {
      double tb = t0 + b * beat;
      if (b % 2 == 0 || (bar % 4 == 3 && b == 3)) {
        int k = 0;
        GateEnv env(0.002, 0.09, 0.0, 0.22, 0.03);
        loop.add(tb, 0.25, [=]() mutable {
          double t = double(k++) / kRate;
          return 0.42f * env.next() * float(std::sin(kTau * glidePhase(t, 120, 48, 0.03)));
        });
      }
      auto noiseHit = [&](double at, double hpHz, double decay, float amp, double length) {
        OnePole hp;
        hp.set(hpHz);
        GateEnv env(0.001, decay, 0.0, length - 0.01, 0.01);
        loop.add(at, length, [&, hp, env]() mutable { return amp * env.next() * hp.high(rng.next()); });
      };
      noiseHit(tb + 0.5 * beat, 7000, 0.018, 0.1f, 0.08);
      if (b % 2 == 1) noiseHit(tb, 2500, 0.05, 0.12f, 0.18);
    }
  }
  // No fades: the loop's ends already meet. A little below the effects, so that the shop's
  // and the map's sounds are heard over it.
  return finish("Menu-Audio", std::move(loop.buffer()), 0.62f, 0, 0, 0.2);
}

engine::ClipRef synthesise(std::string_view name) {
  if (name == "HeadShot-Audio") return headShot();
  if (name == "Hit-Audio-1") return playerHurt();
  if (name == "Hit-Audio-2") return fleshThud("Hit-Audio-2", {0x2222, 140, 45, 0.08, 1800, 350, 0.05, 0.0f});
  if (name == "Hit-Audio-3") return fleshThud("Hit-Audio-3", {0x3333, 110, 40, 0.1, 1200, 260, 0.07, 0.5f});
  if (name == "Hit-Audio-4") return fleshThud("Hit-Audio-4", {0x4444, 175, 60, 0.06, 2600, 600, 0.04, 0.3f});
  if (name == "Arrow-Audio") return arrowShot();
  if (name == "Rock-Audio") return rockHit();
  if (name == "Coin-Audio") return coin();
  if (name == "Balloon-Audio") return balloonPop();
  if (name == "Life-Audio") return lifeUp();
  if (name == "Shield-Audio2") return shieldUp();
  if (name == "Shield-Audio") return shieldGlance();
  if (name == "Buy-Audio") return buy();
  if (name == "Menu-Audio") return menuTune();
  // An unknown name gets a silent, empty clip: playing it does nothing.
  auto empty = std::make_shared<engine::Clip>();
  empty->name = std::string(name);
  return empty;
}

}  // namespace

engine::ClipRef soundClip(std::string_view name) {
  static std::mutex mutex;
  static std::unordered_map<std::string, engine::ClipRef, engine::NameHash, std::equal_to<>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  // Made once per process, and kept between launches where there is a store for it.
  engine::ClipStore* store = engine::clipStore();
  engine::ClipRef clip = store ? store->load(std::string(name)) : nullptr;
  if (!clip) {
    clip = synthesise(name);
    if (store && !clip->samples.empty()) store->save(*clip);
  }
  cache.emplace(std::string(name), clip);
  return clip;
}

engine::Object& makeSound(engine::World& world, std::string_view name, engine::Object* parent) {
  engine::Object& o = world.create(name, parent);
  auto& source = o.add<engine::AudioSource>();
  source.clip = soundClip(name);
  source.loop = name == "Menu-Audio";
  source.music = name == "Menu-Audio";
  return o;
}

void buildSoundObjects(engine::World& world) {
  for (const char* name : {"Hit-Audio-1", "Hit-Audio-2", "Hit-Audio-3", "Hit-Audio-4", "Arrow-Audio",
                           "Rock-Audio", "Coin-Audio", "Balloon-Audio", "Life-Audio", "Shield-Audio2",
                           "Shield-Audio", "Buy-Audio", "Menu-Audio"})
    makeSound(world, name);
}

}  // namespace content

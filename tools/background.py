"""Draws the server page's background as SVG on standard output.

A dark night valley: a sky that fades in from transparent under the title bar, stars, two soft
glows in the projects' colours behind the two columns, layered ridges sinking into mist.
The random generator is seeded, so the picture is the same on every run.
"""
import math
import random

W, H = 2560, 1280
rng = random.Random(20240611)


def ridge(base, amplitude, roughness, seed_points=9, depth=7):
    """Heights along the width by midpoint displacement, then smoothed."""
    pts = [base + rng.uniform(-amplitude, amplitude) for _ in range(seed_points)]
    spread = amplitude
    for _ in range(depth):
        spread *= roughness
        refined = []
        for a, b in zip(pts, pts[1:]):
            refined += [a, (a + b) / 2 + rng.uniform(-spread, spread)]
        pts = refined + [pts[-1]]
    # Light smoothing keeps crests sharp but removes pixel noise.
    smooth = pts[:]
    for i in range(1, len(pts) - 1):
        smooth[i] = (pts[i - 1] + 2 * pts[i] + pts[i + 1]) / 4
    return smooth


def ridge_path(heights):
    step = W / (len(heights) - 1)
    d = [f"M0 {H}", f"L0 {heights[0]:.1f}"]
    d += [f"L{i * step:.1f} {h:.1f}" for i, h in enumerate(heights)]
    d += [f"L{W} {H}", "Z"]
    return " ".join(d)


def stars(count):
    out = []
    for _ in range(count):
        x = rng.uniform(0, W)
        # More stars high up, fewer towards the ridges.
        y = H * 0.62 * (rng.random() ** 1.6)
        r = rng.choice([0.8, 1.0, 1.2, 1.4, 1.8, 2.4]) if rng.random() < 0.97 else 3.2
        fade = min(1.0, y / 180)  # the sky is transparent under the title bar
        alpha = rng.uniform(0.25, 0.9) * fade
        tint = rng.choice(["#ffffff", "#ffffff", "#fff3dc", "#dfe8ff"])
        out.append(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="{tint}" opacity="{alpha:.2f}"/>')
    return "\n".join(out)


layers = [
    # base height, amplitude, roughness, fill top, fill bottom
    (760, 120, 0.52, "#1b1d36", "#121326"),
    (860, 100, 0.50, "#15162a", "#0e0f1d"),
    (960, 90, 0.48, "#101120", "#0b0b15"),
    (1080, 70, 0.46, "#0b0b14", "#08080d"),
]

svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">', "<defs>"]
svg.append("""
  <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#141414" stop-opacity="0"/>
    <stop offset="0.10" stop-color="#15152a" stop-opacity="0.55"/>
    <stop offset="0.30" stop-color="#181a36" stop-opacity="1"/>
    <stop offset="0.62" stop-color="#1d1c3a"/>
    <stop offset="1" stop-color="#0d0d14"/>
  </linearGradient>
  <radialGradient id="warm" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#FF8A30" stop-opacity="0.42"/>
    <stop offset="0.45" stop-color="#FF5520" stop-opacity="0.16"/>
    <stop offset="1" stop-color="#FF5520" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="green" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#19c25a" stop-opacity="0.30"/>
    <stop offset="0.45" stop-color="#00A63E" stop-opacity="0.11"/>
    <stop offset="1" stop-color="#00A63E" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="moon" cx="0.5" cy="0.5" r="0.5">
    <stop offset="0" stop-color="#fff6df" stop-opacity="0.95"/>
    <stop offset="0.16" stop-color="#ffe7b8" stop-opacity="0.85"/>
    <stop offset="0.2" stop-color="#ffd996" stop-opacity="0.22"/>
    <stop offset="1" stop-color="#ffd996" stop-opacity="0"/>
  </radialGradient>
  <linearGradient id="mist" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#8c86c8" stop-opacity="0"/>
    <stop offset="0.5" stop-color="#8c86c8" stop-opacity="0.10"/>
    <stop offset="1" stop-color="#8c86c8" stop-opacity="0"/>
  </linearGradient>
  <radialGradient id="vignette" cx="0.5" cy="0.42" r="0.75">
    <stop offset="0.55" stop-color="#050508" stop-opacity="0"/>
    <stop offset="1" stop-color="#050508" stop-opacity="0.75"/>
  </radialGradient>
  <linearGradient id="fadeTop" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#000" stop-opacity="1"/>
    <stop offset="0.16" stop-color="#000" stop-opacity="0"/>
  </linearGradient>
  <filter id="haze" x="0" y="0" width="1" height="1">
    <feTurbulence type="fractalNoise" baseFrequency="0.0016 0.006" numOctaves="3" seed="7"/>
    <feColorMatrix type="matrix" values="0 0 0 0 0.62  0 0 0 0 0.60  0 0 0 0 0.85  0 0 0 0.55 -0.18"/>
    <feGaussianBlur stdDeviation="6"/>
  </filter>
  <filter id="soft"><feGaussianBlur stdDeviation="2.2"/></filter>
  <linearGradient id="hazeFade" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#fff" stop-opacity="0"/>
    <stop offset="0.45" stop-color="#fff" stop-opacity="1"/>
    <stop offset="1" stop-color="#fff" stop-opacity="0"/>
  </linearGradient>
  <mask id="hazeMask" maskUnits="userSpaceOnUse" x="0" y="300" width="2560" height="760">
    <rect y="300" width="2560" height="760" fill="url(#hazeFade)"/>
  </mask>
  <mask id="skyMask">
    <rect width="100%" height="100%" fill="#fff"/>
    <rect width="100%" height="100%" fill="url(#fadeTop)"/>
  </mask>
""")
for i, (_, _, _, top, bottom) in enumerate(layers):
    svg.append(f'<linearGradient id="l{i}" x1="0" y1="0" x2="0" y2="1">'
               f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')
svg.append("</defs>")

svg.append(f'<rect width="{W}" height="{H}" fill="url(#sky)"/>')
svg.append(f'<g mask="url(#skyMask)">')
svg.append(f'<g filter="url(#soft)" opacity="0.9">{stars(520)}</g>')
svg.append(stars(160))
svg.append(f'<circle cx="{W * 0.85:.0f}" cy="290" r="210" fill="url(#moon)" opacity="0.8"/>')
svg.append(f'<ellipse cx="{W * 0.27:.0f}" cy="760" rx="900" ry="620" fill="url(#warm)"/>')
svg.append(f'<ellipse cx="{W * 0.73:.0f}" cy="760" rx="900" ry="620" fill="url(#green)"/>')
svg.append(f'<g mask="url(#hazeMask)"><rect y="300" width="{W}" height="760" filter="url(#haze)" opacity="0.7"/></g>')
for i, (base, amp, rough, _, _) in enumerate(layers):
    svg.append(f'<path d="{ridge_path(ridge(base, amp, rough))}" fill="url(#l{i})"/>')
    if i < len(layers) - 1:
        svg.append(f'<rect y="{base - 40}" width="{W}" height="260" fill="url(#mist)"/>')
svg.append(f'<rect width="{W}" height="{H}" fill="url(#vignette)"/>')
svg.append("</g>")
svg.append("</svg>")
print("\n".join(svg))

"""The server cards of the page as its pictures show them: where the page's fixed layout puts each
card, the colours of the online dots and the bonus badges, and a card's state read from a picture
(screen_image.ScreenImage)."""

ONLINE, OFFLINE = "00a63e", "fb2c36"
BADGE = {"v": "00a63e", "cr": "ffb110"}
# The server cards' top left corners in the window (CSS pixels), by the page's fixed layout. A
# card is 226 wide: its title row (dot, name, badge) lies 8 to 48 below its top, its button below.
CARDS = {
    "cr.tarvel.invalid": (364, 316),
    "v1.korvan.invalid": (690, 309),
    "v2.korvan.invalid": (690, 413),
    "v3.korvan.invalid": (690, 517),
}


def card_state(image, left, top, scale=1):
    """(dot colour, badge colour or None) of the card whose top left corner is at (left, top) of
    the picture, drawn at `scale` picture pixels to a CSS pixel: the dot is the title row's leftmost
    mark; a badge is a filled pill in the row, far more pixels of its colour than the dot's few."""
    x, y, width, height = left + 8 * scale, top + 8 * scale, 210 * scale, 40 * scale
    dot = image.leftmost((ONLINE, OFFLINE), x, y, width, height)
    badges = [project for project, colour in BADGE.items()
              if image.count(colour, x, y, width, height) > 100 * scale * scale]
    return dot, badges[0] if len(badges) == 1 else (badges or None)

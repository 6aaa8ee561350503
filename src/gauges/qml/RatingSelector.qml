import QtQuick

// The content of "Rate it": interactive stars of 40 dp, starting at one star.
StarRatingWidget {
    objectName: "rating_selector"
    star_size: 40
    interactive: true
}

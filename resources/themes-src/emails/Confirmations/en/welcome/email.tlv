{
  "document": "talvio-email-design",
  "version": 1,
  "width": 560,
  "background": "#e8f4f1",
  "blocks": [
    {"type": "heading", "text": "Welcome, [name]!", "style": {"align": "center", "size": 28, "color": "#1f9e7a"}},
    {"type": "text", "text": "Thank you for signing up. We are glad to have you with us and will be in touch shortly.", "style": {"align": "center", "size": 16, "color": "#44545a"}}
  ]
}

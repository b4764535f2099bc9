{
  "document": "talvio-email-design",
  "version": 1,
  "width": 600,
  "background": "#ecebf3",
  "blocks": [
    {"type": "text", "text": "New submission", "style": {"align": "center", "size": 12, "color": "#7a5cf0", "caps": true}},
    {"type": "heading", "text": "[name] sent you a message", "style": {"align": "center", "size": 22, "color": "#2b2940"}},
    {"type": "form-results", "token": "[_form_results_]"}
  ]
}

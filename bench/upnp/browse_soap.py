"""The ContentDirectory Browse request both python peers of the UPnP
benchmarks send: the SOAP envelope (format with oid, start, count) and its
headers."""

BODY = ('<?xml version="1.0" encoding="utf-8"?>'
        '<s:Envelope s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/" '
        'xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>'
        '<u:Browse xmlns:u="urn:schemas-upnp-org:service:ContentDirectory:1">'
        '<ObjectID>{oid}</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag>'
        '<Filter>*</Filter><StartingIndex>{start}</StartingIndex>'
        '<RequestedCount>{count}</RequestedCount><SortCriteria></SortCriteria>'
        '</u:Browse></s:Body></s:Envelope>')
HEADERS = {
    "Content-Type": 'text/xml; charset="utf-8"',
    "SOAPACTION": '"urn:schemas-upnp-org:service:ContentDirectory:1#Browse"',
}
